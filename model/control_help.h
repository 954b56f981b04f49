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
