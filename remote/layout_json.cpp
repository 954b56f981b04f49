/*
 * Builds the compact JSON the web page draws the panel from: the client area's size and caption,
 * one object per layout item with geometry in pixels, colours, font and flags, the window's lines,
 * and the focus order. Items keep the order LayoutItems gives them, and the mount profile reaches
 * only the caption text.
 */
#include "remote/layout_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "model/control_help.h"
#include "model/layout_table.h"
#include "model/profile_captions.h"
#include "remote/panel_json.h"

namespace {
QString kindName(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::Field: return "field";
    case LayoutKind::Button: return "button";
    case LayoutKind::Caption: return "caption";
    case LayoutKind::Frame: return "frame";
    case LayoutKind::Lamp: return "lamp";
    case LayoutKind::Outline: return "outline";
    case LayoutKind::Picture: return "picture";
  }
  // Reached only for a value outside the enumerators; the kind then falls back to caption rather
  // than being left empty.
  return "caption";
}

QString shapeName(Shape shape) {
  switch (shape) {
    case Shape::Circle: return "circle";
    case Shape::Oval: return "oval";
    case Shape::Rectangle: return "rectangle";
    case Shape::None: return "none";
  }
  return "none";
}

// Twips to CSS pixels, as the window converts them (15 twips a pixel).
int px(int twips) { return twips / kTwipsPerPixel; }

QJsonObject fontJson(char letter) {
  // Points become pixels by 96/72 with rounding, so 9 points give 12 px and 10 points give 13.
  const FontStyle style = Font(letter);
  QJsonObject font;
  font["family"] = style.serif ? "serif" : "sans";
  // The window sizes fonts in pixels at 96 dpi.
  font["px"] = qRound(style.points * 96.0 / 72.0);
  font["bold"] = style.bold;
  return font;
}

QJsonObject itemJson(const LayoutItem& item, const MountProfile* profile) {
  using namespace layout_flag;
  QJsonObject object;
  object["name"] = Utf8(item.name);
  object["kind"] = kindName(item.kind);
  // Each coordinate is truncated on its own, so a remainder under one pixel is dropped from
  // position and size alike.
  object["x"] = px(item.left);
  object["y"] = px(item.top);
  object["w"] = px(item.width);
  object["h"] = px(item.height);
  // Captions write "&&" for one ampersand, as the window shows them.
  object["text"] = QString::fromStdString(CaptionText(item, profile)).replace("&&", "&");
  object["back"] = CssColour(item.back);
  object["fore"] = CssColour(item.fore);
  object["font"] = fontJson(item.font);
  // Each flag bit becomes its own boolean, so the page needs no knowledge of the bit values.
  object["centred"] = (item.flags & kCentred) != 0;
  object["transparent"] = (item.flags & kTransparent) != 0;
  object["border"] = (item.flags & kBorder) != 0;
  object["noBorder"] = (item.flags & kNoBorder) != 0;
  object["naturalSize"] = (item.flags & kNaturalSize) != 0;
  object["shape"] = shapeName(item.shape);
  // Optional keys appear only when their value is non-empty, so the page must treat a missing key
  // as absent.
  if (!item.frame.empty()) object["frame"] = Utf8(item.frame);
  // The window's help: a tooltip, and the button Enter presses from a field.
  if (const std::string_view tip = ControlTip(item.name); !tip.empty()) object["tip"] = Utf8(tip);
  // An arrow held down jogs its axis (hold-to-jog, with a renewed lease).
  if (const ArrowJog jog = JogOfArrow(item.name); !jog.axis.empty())
    object["jog"] = QJsonObject{{"axis", Utf8(jog.axis)}, {"direction", jog.direction}};
  if (const std::string_view button = EnterPresses(item.name); !button.empty())
    object["enter"] = Utf8(button);
  // The picture becomes a relative path under pictures/, with .png added to the stored name.
  if (!item.picture.empty()) object["picture"] = "pictures/" + Utf8(item.picture) + ".png";
  return object;
}
}  // namespace

QByteArray LayoutJson(const MountProfile* profile) {
  QJsonArray items, lines, focus;
  for (const LayoutItem& item : LayoutItems()) items.append(itemJson(item, profile));
  for (const LayoutLine& line : LayoutLines()) {
    QJsonObject object;
    object["x1"] = px(line.x1);
    object["y1"] = px(line.y1);
    object["x2"] = px(line.x2);
    object["y2"] = px(line.y2);
    lines.append(object);
  }
  for (const std::string_view name : FocusOrder()) focus.append(Utf8(name));
  QJsonObject root;
  root["width"] = px(kClientWidth);
  root["height"] = px(kClientHeight);
  root["caption"] = Utf8(kWindowCaption);
  root["background"] = CssColour(colour::kButtonFace);
  root["lineColour"] = CssColour(colour::kWindowText);
  root["items"] = items;
  root["lines"] = lines;
  root["focusOrder"] = focus;
  // Compact output: the page receives the whole layout as one document with no whitespace.
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
