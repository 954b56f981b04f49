#pragma once
// Where every element of the window sits and how it looks: positions and
// sizes in twips (1440 an inch; 15 twips a pixel at 96 dpi), fonts by letter,
// colours as the panel model stores them. Plain data, no toolkit.
#include <cstdint>
#include <span>
#include <string_view>

#include "model/colour.h"

enum class LayoutKind {
  Field,    // Entry field (or the heading field Text2).
  Button,   // Painted in its own back colour, caption centred and wrapped.
  Caption,  // Static text.
  Frame,    // Group box holding a target's fields and button.
  Lamp,     // Filled shape; its colour comes from the model.
  Outline,  // Unfilled shape.
  Picture,  // Picture, clickable when the model has a picture button of that name.
};

enum class Shape { None, Circle, Oval, Rectangle };

namespace layout_flag {
inline constexpr unsigned kCentred = 1;       // Captions: centred (fields are always centred).
inline constexpr unsigned kTransparent = 2;   // Captions: no background of their own.
inline constexpr unsigned kBorder = 4;        // Captions: a single-line border.
inline constexpr unsigned kNoBorder = 8;      // Fields: no sunken border.
inline constexpr unsigned kNaturalSize = 16;  // Pictures: not scaled.
}  // namespace layout_flag

struct LayoutItem {
  std::string_view name;
  LayoutKind kind;
  int left, top, width, height;  // Twips; inside a frame, from the frame's corner.
  std::string_view text;         // Caption or initial text of static items and frames.
  Colour back = colour::kButtonFace;
  Colour fore = colour::kButtonText;
  char font = 'A';
  unsigned flags = 0;
  Shape shape = Shape::None;
  std::string_view frame = {};    // The frame that holds the item, if any.
  std::string_view picture = {};  // Resource name of a picture.
};

struct LayoutLine {
  std::string_view name;
  int x1, y1, x2, y2;
};

struct FontSpec {
  bool serif;  // Times New Roman (else MS Sans Serif).
  double points;
  bool bold;
};

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidth = 15240;   // 1016 px.
inline constexpr int kClientHeight = 11010;  // 734 px.
inline constexpr std::string_view kWindowCaption = "Dorvane / Quellmark / Q.Z.12-01-2005";

// Items in stacking order, bottom first: drawn elements (coloured panels,
// shapes, pictures, lamps, then captions) below fields, buttons and frames.
std::span<const LayoutItem> LayoutItems();
std::span<const LayoutLine> LayoutLines();
// Focusable elements in keyboard focus order; the first has the focus at start.
std::span<const std::string_view> FocusOrder();
FontSpec Font(char letter);
