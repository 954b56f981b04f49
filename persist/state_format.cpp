/*
 * Turns the state file's JSON into SavedEntry values keyed by port, and back. ParseStateFile
 * checks the format, then the version, then ports, and reads each port's entry with EntryReader,
 * which stops at the first wrong field and records its dotted path in the problem text; one bad
 * entry rejects the whole file. A version above kStateFormatVersion yields Newer without reading
 * further. StateFileText writes the same shape, cutting texts so they pass the reader's length
 * check.
 */
#include "persist/state_format.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <climits>
#include <cmath>

namespace {

// Index i here is index i of targetHorizontal and targetVertical, in reading and in writing.
constexpr const char* kTargetNames[KeptState::kTargets] = {"A", "B", "C", "D"};
constexpr qsizetype kMaxSavedAtText = 100;

// Reads one entry, naming the first field that is wrong in `problem`.
class EntryReader {
 public:
  // Keeps references to the entry and the problem text, so both must outlive the reader.
  EntryReader(const QJsonObject& entry, std::string path, std::string& problem)
      : entry_(entry), path_(std::move(path)), problem_(problem) {}

  bool text(const QJsonObject& object, const char* name, const std::string& where, std::string& out) {
    const QJsonValue value = object.value(QLatin1String(name));
    // A missing field reads as undefined and fails here like any value that is not a text.
    if (!value.isString()) return fail(where + name, "is not a text");
    const QString text = value.toString();
    // Length counts UTF-16 units, as Cut does when writing.
    if (std::size_t(text.size()) > kMaxKeptText)
      return fail(where + name, "is longer than " + std::to_string(kMaxKeptText) + " characters");
    out = text.toStdString();
    return true;
  }

  bool whole(const QJsonObject& object, const char* name, const std::string& where, int low, int high,
             int& out) {
    const QJsonValue value = object.value(QLatin1String(name));
    const double number = value.toDouble(std::nan(""));
    // Bounds are inclusive and isDouble is tested first: phase 3 passes, 2.5 fails the floor test
    // and 4 fails the range.
    if (!value.isDouble() || number != std::floor(number) || number < low || number > high)
      return fail(where + name,
                  "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    out = int(number);
    return true;
  }

  bool object(const QJsonObject& parent, const char* name, const std::string& where, QJsonObject& out) {
    const QJsonValue value = parent.value(QLatin1String(name));
    if (!value.isObject()) return fail(where + name, "is not an object");
    out = value.toObject();
    return true;
  }

  bool place(const char* name, int low, int high, AxisPlace& out) {
    QJsonObject axis;
    const std::string where = std::string(name) + ".";
    if (!object(entry_, name, "", axis) || !whole(axis, "position", where, low, high, out.position) ||
        !whole(axis, "phase", where, 0, 3, out.phase))
      return false;
    // Cleared first so a reused AxisPlace keeps no half-phase when the file has none; when present
    // it must be 0 to 7.
    out.halfPhase.reset();
    if (!axis.contains(QLatin1String("halfPhase"))) return true;
    int half = 0;
    if (!whole(axis, "halfPhase", where, 0, 7, half)) return false;
    out.halfPhase = half;
    return true;
  }

  // Fields are checked in a fixed order (targets A to D, cycles, intermission, the two flags, then
  // the axes) and only the first failure is reported; each position must lie within `limits`.
  bool read(const PositionLimits& limits, SavedEntry& out) {
    KeptState& kept = out.state;
    QJsonObject targets;
    if (!object(entry_, "targets", "", targets)) return false;
    for (int i = 0; i < KeptState::kTargets; ++i) {
      QJsonObject target;
      const std::string where = std::string("targets.") + kTargetNames[i] + ".";
      if (!object(targets, kTargetNames[i], "targets.", target) ||
          !text(target, "horizontal", where, kept.targetHorizontal[i]) ||
          !text(target, "vertical", where, kept.targetVertical[i]))
        return false;
    }
    if (!text(entry_, "cycles", "", kept.cycles) || !text(entry_, "intermission", "", kept.intermission))
      return false;
    if (!flag("batterySaver", kept.saverOn) || !flag("moving", out.moving)) return false;
    if (!place("horizontal", limits.horizontalMin, limits.horizontalMax, kept.horizontal) ||
        !place("vertical", limits.verticalMin, limits.verticalMax, kept.vertical))
      return false;
    const QJsonValue savedAt = entry_.value(QLatin1String("savedAt"));
    // savedAt may be absent, which leaves out.savedAt as it was.
    if (!savedAt.isUndefined()) {
      if (!savedAt.isString() || savedAt.toString().size() > kMaxSavedAtText)
        return fail("savedAt", "is not a short text");
      out.savedAt = savedAt.toString().toStdString();
    }
    return true;
  }

 private:
  bool flag(const char* name, bool& out) {
    const QJsonValue value = entry_.value(QLatin1String(name));
    if (!value.isBool()) return fail(name, "is not true or false");
    out = value.toBool();
    return true;
  }

  bool fail(const std::string& field, const std::string& why) {
    // path_ ends in a dot, giving for example ports."K".horizontal.phase is not a whole number
    // from 0 to 3.
    problem_ = path_ + field + " " + why;
    return false;
  }

  const QJsonObject& entry_;
  std::string path_;
  std::string& problem_;
};

ParsedState Invalid(std::string problem) {
  ParsedState parsed;
  parsed.problem = std::move(problem);
  return parsed;
}

// At most kMaxKeptText characters, never ending half-way through a character
// that takes two UTF-16 units.
QString Cut(const std::string& text) {
  QString cut = QString::fromStdString(text);
  // When unit kMaxKeptText - 1 is a high surrogate, truncation leaves it at the end and chop drops
  // it, so the result is one unit shorter.
  if (std::size_t(cut.size()) <= kMaxKeptText) return cut;
  cut.truncate(qsizetype(kMaxKeptText));
  if (cut.back().isHighSurrogate()) cut.chop(1);
  return cut;
}

QJsonObject PlaceObject(const AxisPlace& place) {
  QJsonObject object{{"position", place.position}, {"phase", place.phase}};
  // Written only when set, matching the optional read in place().
  if (place.halfPhase) object.insert(QLatin1String("halfPhase"), *place.halfPhase);
  return object;
}

QJsonObject EntryObject(const SavedEntry& entry) {
  const KeptState& kept = entry.state;
  QJsonObject targets;
  for (int i = 0; i < KeptState::kTargets; ++i)
    targets.insert(QLatin1String(kTargetNames[i]), QJsonObject{{"horizontal", Cut(kept.targetHorizontal[i])},
                                                               {"vertical", Cut(kept.targetVertical[i])}});
  // savedAt is always written, empty or not.
  return {
      {"savedAt", QString::fromStdString(entry.savedAt)},
      {"moving", entry.moving},
      {"targets", targets},
      {"cycles", Cut(kept.cycles)},
      {"intermission", Cut(kept.intermission)},
      {"batterySaver", kept.saverOn},
      {"horizontal", PlaceObject(kept.horizontal)},
      {"vertical", PlaceObject(kept.vertical)},
  };
}

}  // namespace

ParsedState ParseStateFile(std::string_view bytes, const PositionLimits& limits) {
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &error);
  // offset is the byte position where the parser stopped.
  if (error.error != QJsonParseError::NoError)
    return Invalid("it is not valid JSON: " + error.errorString().toStdString() + " at byte " +
                   std::to_string(error.offset));
  if (!document.isObject()) return Invalid("it is not a JSON object");
  const QJsonObject top = document.object();
  // A missing or non-text format reads as an empty string and so fails.
  if (top.value(QLatin1String("format")).toString() != QLatin1String(kStateFormatName.data()))
    return Invalid("it is not a stepper-panel state file (\"format\" is not \"" +
                   std::string(kStateFormatName) + "\")");
  const QJsonValue version = top.value(QLatin1String("version"));
  const double number = version.toDouble(0);
  // Checked as a double before the int cast: 1.5, 0 and anything over INT_MAX are refused.
  if (!version.isDouble() || number != std::floor(number) || number < 1 || number > INT_MAX)
    return Invalid("\"version\" is not a whole number from 1");
  // Returns before ports is looked at, so nothing in a newer file's entries can make it Invalid.
  if (number > kStateFormatVersion) {
    ParsedState newer;
    newer.verdict = ParsedState::Verdict::Newer;
    newer.version = int(number);
    return newer;
  }
  const QJsonValue ports = top.value(QLatin1String("ports"));
  if (!ports.isObject()) return Invalid("\"ports\" is not an object");
  ParsedState parsed;
  const QJsonObject portObject = ports.toObject();
  for (auto it = portObject.begin(); it != portObject.end(); ++it) {
    const std::string key = it.key().toStdString();
    const std::string path = "ports.\"" + key + "\".";
    // The message drops the path's trailing dot.
    if (!it.value().isObject()) return Invalid(path.substr(0, path.size() - 1) + " is not an object");
    SavedEntry entry;
    const QJsonObject object = it.value().toObject();
    // parsed.problem serves as the reader's output and is then copied into a fresh Invalid result,
    // discarding the entries read so far.
    if (!EntryReader(object, path, parsed.problem).read(limits, entry)) return Invalid(parsed.problem);
    parsed.entries.emplace(key, std::move(entry));
  }
  parsed.verdict = ParsedState::Verdict::Valid;
  return parsed;
}

std::string StateFileText(const StateEntries& entries) {
  QJsonObject ports;
  for (const auto& [key, entry] : entries) ports.insert(QString::fromStdString(key), EntryObject(entry));
  // QJsonObject keeps its keys sorted, so format is written first, which StartsLikeStateFile
  // relies on.
  const QJsonObject top{
      {"format", QLatin1String(kStateFormatName.data())},
      {"version", kStateFormatVersion},
      {"ports", ports},
  };
  // Indented output puts whitespace between tokens, which StartsLikeStateFile skips.
  return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}
