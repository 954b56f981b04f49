#pragma once
// The panel's external names at the edge: what a click on each element does,
// the state variables by the names scripts read them, and the names the port
// record gives the port's three calls.
#include <optional>
#include <span>
#include <string_view>

#include "control/controller.h"
#include "control/panel_access.h"
#include "io/recording_port.h"

// Runs the click action of `element`. False when the element has none (a
// button without an action, such as the power indicator, does nothing).
bool Click(Controller& controller, const Element& element);
// A button or a picture button: something an operator can click.
bool IsClickable(const Element& element);

// The state variable `name`, or empty when there is none.
std::optional<StateView> ReadState(const Controller& controller, std::string_view name);
std::span<const std::string_view> StateNames();

// "InitializeWinIo", "ShutdownWinIo" or "SetPortVal".
std::string_view PortVerb(PortCall::Function function);
