/*
 * Builds JSON text by hand. Every value is first turned into JSON text, then Object joins the
 * key/value pairs in the order given, quoting each key through Quoted. The status, move and
 * arrival writers nest these helpers; numbers go through NumberText, and a missing optional
 * becomes null.
 */
#include "control/motion_json.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "model/conversions.h"

namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // Six characters and the terminator fit in the eight-byte buffer.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;  // UTF-8 passes through as it is.
    }
  }
  return out + "\"";
}

std::string Number(double value) { return NumberText(value); }
std::string Number(const std::optional<double>& value) { return value ? NumberText(*value) : "null"; }
std::string Bool(bool value) { return value ? "true" : "false"; }

// {"key": value, ...} from members whose values are JSON text already.
std::string Object(std::initializer_list<std::pair<std::string_view, std::string>> members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    // A comma goes before every member but the first, because the text is longer than the opening
    // brace only once a member is in.
    if (out.size() > 1) out += ',';
    out += Quoted(key) + ":" + value;
  }
  return out + "}";
}

std::string Place(double steps, double degrees) {
  return Object({{"steps", Number(steps)}, {"degrees", Number(degrees)}});
}

std::string AxisJson(const AxisStatus& axis) {
  return Object({{"name", Quoted(axis.name)},
                 {"steps", Number(axis.steps)},
                 {"degrees", Number(axis.degrees)},
                 {"target", Place(axis.targetSteps, axis.targetDegrees)},
                 {"moving", Bool(axis.moving)},
                 {"speed", Number(axis.speed)}});
}

// A limit the profile lacks prints as null, not 0.
std::string LimitsJson(const AxisStatus& axis) {
  return Object({{"min", Number(axis.minimum)}, {"max", Number(axis.maximum)}});
}

}  // namespace

std::string MotionStatusJson(const MotionStatus& status) {
  // The profile object pairs the profile's name with each axis's limits, so the limits sit apart
  // from the axis objects.
  return Object({{"horizontal", AxisJson(status.horizontal)},
                 {"vertical", AxisJson(status.vertical)},
                 {"energized", Bool(status.energized)},
                 {"profile", Object({{"name", Quoted(status.profile)},
                                     {"horizontal", LimitsJson(status.horizontal)},
                                     {"vertical", LimitsJson(status.vertical)}})}});
}

std::string MoveResultJson(const MoveResult& result) {
  std::string json = Object({{"axis", Quoted(result.axis)},
                             {"steps", Number(result.steps)},
                             {"degrees", Number(result.degrees)},
                             {"cut", Bool(result.cut)}});
  // The note is added only when there is one. It is inserted just before the closing brace, which
  // Object always puts last.
  if (!result.note.empty()) json.insert(json.size() - 1, ",\"note\":" + Quoted(result.note));
  return json;
}

std::string ArrivalJson(const Arrival& arrival) {
  return Object({{"axis", Quoted(arrival.axis)},
                 {"name", Quoted(arrival.name)},
                 {"steps", Number(arrival.steps)},
                 {"degrees", Number(arrival.degrees)}});
}
