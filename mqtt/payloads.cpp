/*
 * Builds the compact JSON the mount publishes (element attributes, state answers, refusals and the
 * fatal error) and parses the JSON of the type, move and jog commands. All three parsers go
 * through JsonObjectOf, which requires a top-level JSON object and reports where parsing failed.
 * Each parser then checks member names and types and stops at the first problem, setting `error`
 * and returning nullopt. IsNumberText checks the plain-text numbers sent to the set/ and move/AXIS
 * topics.
 */
#include "mqtt/payloads.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

QString Q(std::string_view text) {
  // The explicit length keeps embedded NUL bytes instead of stopping at the first one.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The JSON object `payload` holds; nullopt and `error` (naming `wanted`)
// when it is not one.
std::optional<QJsonObject> JsonObjectOf(std::string_view payload, std::string_view wanted,
                                        std::string& error) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(payload.data(), static_cast<qsizetype>(payload.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // The offset is the byte position the Qt parser reports.
    error = "bad JSON at offset " + std::to_string(parseError.offset) + ": " +
            parseError.errorString().toStdString() + " (want " + std::string(wanted) + ")";
    return std::nullopt;
  }
  if (!document.isObject()) {
    error = "want a JSON object " + std::string(wanted);
    return std::nullopt;
  }
  return document.object();
}

}  // namespace

std::string ElementJson(const ElementView& element) {
  QJsonObject object{{"name", Q(element.name)},
                     {"kind", KindName(element.kind)},
                     {"text", Q(element.text)},
                     {"back", static_cast<double>(element.back)}};
  // Values from 0x80000000 up are system colour roles, so only plain colours get "rgb". For
  // example, 0x00336699 gives R=0x99, G=0x66, B=0x33, so "#996633". The buffer holds those 7
  // characters and the terminator.
  if (element.back < 0x80000000u) {
    // 0x00BBGGRR as #RRGGBB for dashboards.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", element.back & 0xFF, (element.back >> 8) & 0xFF,
                  (element.back >> 16) & 0xFF);
    object.insert("rgb", rgb);
  }
  if (element.kind == ElementView::Kind::Timer) object.insert("interval", element.interval);
  return Compact(object);
}

std::string StateJson(std::string_view name, const StateView& state) {
  return Compact(QJsonObject{{"name", Q(name)}, {"kind", Q(state.kind)}, {"value", Q(state.value)}});
}

std::string RefusalJson(std::string_view topic, std::string_view reason) {
  return Compact(QJsonObject{{"topic", Q(topic)}, {"reason", Q(reason)}});
}

std::string FatalJson(int number, std::string_view message) {
  return Compact(QJsonObject{{"fatal", true}, {"number", number}, {"message", Q(message)}});
}

std::optional<TypeCommand> ParseTypePayload(std::string_view payload, std::string& error) {
  const auto object = JsonObjectOf(payload, R"({"name": "FIELD", "text": "TEXT"})", error);
  if (!object) return std::nullopt;
  // A missing member yields an undefined QJsonValue, which is not a string and is refused.
  const QJsonValue name = object->value("name"), text = object->value("text");
  if (!name.isString() || !text.isString()) {
    error = R"("name" and "text" must both be strings: {"name": "FIELD", "text": "TEXT"})";
    return std::nullopt;
  }
  return TypeCommand{name.toString().toStdString(), text.toString().toStdString()};
}

std::optional<MoveRequest> ParseMovePayload(std::string_view payload, std::string& error) {
  constexpr std::string_view kWanted = R"({"axis": "vertical", "degrees": 30})";
  const auto object = JsonObjectOf(payload, kWanted, error);
  if (!object) return std::nullopt;
  MoveRequest request;
  // Every member is visited, so an unknown key is refused rather than ignored; "axis", "degrees",
  // "steps" and "speed" may each be absent.
  for (auto member = object->begin(); member != object->end(); ++member) {
    const std::string key = member.key().toStdString();
    const QJsonValue value = member.value();
    if (key == "axis" && value.isString()) {
      request.axis = value.toString().toStdString();
    } else if (key == "axis") {
      error = R"("axis" must be a string: )" + std::string(kWanted);
      return std::nullopt;
    } else if (key == "degrees" || key == "steps" || key == "speed") {
      // A null value counts as absent and leaves that field at its MoveRequest default.
      if (value.isNull()) continue;
      if (!value.isDouble()) {
        error = "\"" + key + "\" must be a number";
        return std::nullopt;
      }
      (key == "degrees" ? request.degrees
       : key == "steps" ? request.steps
                        : request.speed) = value.toDouble();
    } else {
      // The key is cut to 64 bytes so the error stays small.
      error = R"(a move takes "axis", "degrees" or "steps", and "speed"; not ")" + key.substr(0, 64) + "\"";
      return std::nullopt;
    }
  }
  return request;
}

std::optional<JogRequest> ParseJogPayload(std::string_view payload, std::string& error) {
  constexpr std::string_view kWanted = R"({"axis": "horizontal", "speed": 20})";
  const auto object = JsonObjectOf(payload, kWanted, error);
  if (!object) return std::nullopt;
  JogRequest request;
  // The holder is set here, not taken from the payload, so every jog from this link has the same
  // holder.
  request.client = kMqttJogger;
  for (auto member = object->begin(); member != object->end(); ++member) {
    const std::string key = member.key().toStdString();
    if (key == "axis" && member.value().isString()) {
      request.axis = member.value().toString().toStdString();
    } else if (key == "speed" && member.value().isDouble()) {
      request.speed = member.value().toDouble();
    } else {
      error = key == "axis" || key == "speed"
                  ? "\"" + key + "\" has the wrong type: " + std::string(kWanted)
                  : R"(a jog takes "axis" and "speed"; not ")" + key.substr(0, 64) + "\"";
      return std::nullopt;
    }
  }
  // A missing "axis" keeps its JogRequest default, but "speed" is required because 0 is how a jog
  // is ended.
  if (!object->contains("speed")) {
    error = R"(a jog needs "speed" in degrees a second (0 ends it): )" + std::string(kWanted);
    return std::nullopt;
  }
  return request;
}

// After trimming, the text must be 1 to 64 characters. One leading '+' is dropped, so "++1" still
// fails. "inf" and "nan" fail the finiteness test, "1e400" fails as out of range, and "0x10" fails
// because only "0" is read.
bool IsNumberText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return false;
  // from_chars reads the point whatever the process locale says (strtod would
  // follow it); it takes no leading '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}
