/*
 * Turns panel elements, state variables and change events into Qt JSON objects, and wraps a method
 * and its params into a compact JSON-RPC notification string. ChangeNotification builds the params
 * for each kind of change, reusing ElementJson and the motion module's arrival JSON.
 * NotificationText then serializes the method and params.
 */
#include "remote/panel_json.h"

#include <QJsonDocument>

#include "control/motion_json.h"

namespace {
QString hex(unsigned red, unsigned green, unsigned blue) {
  // Each channel is masked to its low byte, so callers can pass a shifted colour word unmasked.
  return QString::asprintf("#%02x%02x%02x", red & 0xFF, green & 0xFF, blue & 0xFF);
}
}  // namespace

// The size is passed explicitly, so the view needs no terminating null.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString CssColour(Colour value) {
  // Stored colours keep red in the low byte, so 0x0000FF gives "#ff0000". System colours take a
  // fixed light palette, and any other system value falls back to the button face shade.
  if (!colour::isSystemColour(value)) return hex(value, value >> 8, value >> 16);
  switch (value) {
    case colour::kWindowBackground: return "#ffffff";
    case colour::kWindowText: return "#000000";
    case colour::kActiveTitleText: return "#ffffff";
    case colour::kActiveBorder: return "#cacaca";
    case colour::kHighlightText: return "#ffffff";
    case colour::kButtonFace: return "#efefef";
    case colour::kButtonText: return "#000000";
    default: return "#efefef";
  }
}

QJsonObject ElementJson(const ElementView& element) {
  QJsonObject object;
  object["name"] = Utf8(element.name);
  object["kind"] = QString(KindName(element.kind));
  switch (element.kind) {
    case ElementView::Kind::Field: object["text"] = Utf8(element.text); break;
    case ElementView::Kind::Button: object["caption"] = Utf8(element.text); break;
    case ElementView::Kind::Timer: object["interval"] = element.interval; break;
    case ElementView::Kind::Lamp:
    case ElementView::Kind::Picture:
    case ElementView::Kind::Player: break;
  }
  // Only these three kinds carry a back colour, given both as its raw stored number and in CSS
  // form.
  if (element.kind == ElementView::Kind::Field || element.kind == ElementView::Kind::Button ||
      element.kind == ElementView::Kind::Lamp) {
    object["back"] = static_cast<double>(element.back);
    object["color"] = CssColour(element.back);
  }
  return object;
}

QJsonObject StateJson(const StateView& state) {
  QJsonObject object;
  object["kind"] = Utf8(state.kind);
  object["value"] = Utf8(state.value);
  return object;
}

Notification ChangeNotification(const PanelChange& change) {
  QJsonObject params;
  // Every notification carries the change time in microseconds, converted to double because that
  // is the number type QJsonValue holds.
  params["time_us"] = static_cast<double>(change.time.count());
  switch (change.kind) {
    case PanelChange::Kind::Element: {
      const QJsonObject element = ElementJson(change.element);
      // The element's attributes are flattened into params beside time_us rather than nested under
      // a key.
      for (auto it = element.begin(); it != element.end(); ++it) params[it.key()] = it.value();
      return {"changed", params};
    }
    case PanelChange::Kind::PortWrite: params["lines"] = change.lines; return {"port", params};
    case PanelChange::Kind::Cue:
      params["player"] = Utf8(change.player);
      params["file"] = Utf8(change.file);
      return {"cue", params};
    case PanelChange::Kind::Fatal:
      params["number"] = change.errorNumber;
      params["message"] = Utf8(change.errorMessage);
      return {"fatal", params};
    case PanelChange::Kind::Moved: {
      // The motion module gives the arrival as JSON text, so it is parsed back and its members are
      // merged into params.
      const QJsonObject arrival =
          QJsonDocument::fromJson(QByteArray::fromStdString(ArrivalJson(change.moved))).object();
      for (auto it = arrival.begin(); it != arrival.end(); ++it) params[it.key()] = it.value();
      return {"moved", params};
    }
    case PanelChange::Kind::JogEnded:
      params["axis"] = Utf8(change.jogEnded.axis);
      params["client"] = Utf8(change.jogEnded.client);
      params["reason"] = Utf8(change.jogEnded.reason);
      return {"jogEnded", params};
  }
  // Reached only for a kind value outside the enumeration.
  return {"changed", params};
}

std::string NotificationText(const QString& method, const QJsonObject& params) {
  QJsonObject message;
  message["jsonrpc"] = "2.0";
  message["method"] = method;
  message["params"] = params;
  // QJsonObject keeps its keys sorted, so the message always reads jsonrpc, method, params in that
  // order.
  return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}
