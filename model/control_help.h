#pragma once
// The help the panel gives on its controls: a one-line tip for each field,
// button and clickable picture, and which button Enter presses from a field.
// Plain data keyed by element name, shared by the window and the web page.
#include <string_view>

// The one-line tip of a control, or "" for an element that is no control.
std::string_view ControlTip(std::string_view name);
// The button that Enter in `field` presses: a Command field its axis button,
// a target's field that target; "" where Enter does nothing.
std::string_view EnterPresses(std::string_view field);

// An arrow that jogs its axis while held: the axis ("horizontal" or
// "vertical") and the direction (+1 or -1); no axis for other elements. A
// press shorter than a hold is the arrow's click, one step, as ever.
struct ArrowJog {
  std::string_view axis;
  int direction = 0;
};
ArrowJog JogOfArrow(std::string_view name);
