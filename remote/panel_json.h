#pragma once
// The panel as JSON for the API and the page: elements, state variables and
// the changes that subscribers are sent.
#include <QJsonObject>
#include <string>

#include "control/panel_access.h"
#include "model/colour.h"

// "#rrggbb" for a colour as the panel stores it. System colours resolve to
// the light palette the window's Fusion style uses, so the page looks the
// same on every browser.
QString CssColour(Colour value);

// {name, kind, text|caption, back, color, interval}: the attributes the batch
// mode's `show` prints, plus the back colour for CSS.
QJsonObject ElementJson(const ElementView& element);
QJsonObject StateJson(const StateView& state);

// The notification a change becomes: its method ("changed", "port", "cue",
// "fatal" or "moved") and its params.
struct Notification {
  QString method;
  QJsonObject params;
};
Notification ChangeNotification(const PanelChange& change);
// A whole JSON-RPC notification message, compact.
std::string NotificationText(const QString& method, const QJsonObject& params);

QString Utf8(std::string_view text);
