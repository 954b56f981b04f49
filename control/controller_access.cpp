/*
 * Drives the controller by external names: clicks, typed text, moves and jogs go in; element views
 * and state come out. Most actions run through guarded, which announces a ProgramError on the
 * change stream before rethrowing it. moveTo and jog first check the request against a fresh
 * motion status and answer BadRequest with the problem text without touching the controller.
 */
#include "control/controller_access.h"

#include <algorithm>

#include "control/names.h"
#include "model/conversions.h"
#include "model/program_error.h"

// A ProgramError is announced with its number and message and rethrown unchanged, so eventHandled
// is skipped for it.
template <typename Handler>
void ControllerAccess::guarded(Handler handler) {
  try {
    handler();
  } catch (const ProgramError& error) {
    controller_.changes().fatal(error.number(), error.message());
    throw;
  }
  controller_.eventHandled();  // Only after a normal return: an error ends the program.
}

void ControllerAccess::start() {
  guarded([this] { controller_.start(); });
}
void ControllerAccess::close() {
  guarded([this] { controller_.close(); });
}
void ControllerAccess::stepTick() {
  guarded([this] { controller_.stepTick(); });
}
void ControllerAccess::motionTick(std::chrono::microseconds now) {
  guarded([this, now] { controller_.motionTick(now); });
}

void ControllerAccess::statusTick() {
  guarded([this] { controller_.statusTick(); });
}

// Unknown names and unclickable elements are refused before guarded runs, so they never count as
// handled events.
CommandStatus ControllerAccess::click(std::string_view name) {
  const Element* element = controller_.panel().find(name);
  if (element == nullptr) return CommandStatus::UnknownElement;
  if (!IsClickable(*element)) return CommandStatus::NotClickable;
  guarded([this, element] { Click(controller_, *element); });
  return CommandStatus::Done;
}

// Only entry fields take text; it is set outside guarded and the event is then reported as
// handled.
CommandStatus ControllerAccess::type(std::string_view name, std::string_view text) {
  Element* element = controller_.panel().find(name);
  if (element == nullptr) return CommandStatus::UnknownElement;
  if (element->kind() != ElementKind::EntryField) return CommandStatus::NotTypable;
  element->setText(std::string(text));
  controller_.eventHandled();
  return CommandStatus::Done;
}

std::optional<ElementView> ControllerAccess::show(std::string_view name) const {
  const Element* element = controller_.panel().find(name);
  if (element == nullptr) return std::nullopt;
  return ViewOf(*element);
}

std::optional<StateView> ControllerAccess::state(std::string_view variable) const {
  return ReadState(controller_, variable);
}

std::vector<ElementView> ControllerAccess::panel() const {
  std::vector<ElementView> views;
  for (const Element* element : controller_.panel().elements()) views.push_back(ViewOf(*element));
  return views;
}

std::vector<std::string> ControllerAccess::stateNames() const {
  std::vector<std::string> names;
  for (std::string_view name : StateNames()) names.emplace_back(name);
  return names;
}

// A move goes through the panel as a user would: the clamped count is typed into the axis's
// command field, then its axis button is pressed.
CommandStatus ControllerAccess::moveTo(const MoveRequest& request, MoveResult& result) {
  const MotionStatus status = motionStatus();
  result = {};
  result.problem = MoveProblem(request, status);
  if (!result.problem.empty()) return CommandStatus::BadRequest;
  const AxisStatus& named = *AxisNamed(status, request.axis);
  result.axis = AxisKey(status, named);
  Axis& axis = result.axis == "vertical" ? controller_.vertical() : controller_.horizontal();
  // A count holds no more than 16 bits: a target beyond is cut to the
  // count's end before the axis's own limits cut it further.
  const double wanted = RequestedSteps(request, named);
  type(axis.commandField().name(), NumberText(std::clamp(wanted, -32768.0, 32767.0)));
  // The speed cap is passed only under a profile; otherwise it is dropped and a note below says
  // so.
  guarded([&] { controller_.axisButton(axis, status.profiled ? request.speed : std::nullopt); });
  result.steps = axis.command().number();
  result.degrees = ShownDegrees(result.steps * named.degreesPerStep);
  // For example, a wanted 40000 is typed as 32767, so cut is true even when the axis accepts that
  // count.
  result.cut = result.steps != wanted;
  if (request.speed && !status.profiled)
    result.note = "\"speed\" is ignored: without a mount profile each axis makes one step per step tick (" +
                  NumberText(named.degreesPerStep * 1000 / controller_.panel().stepTimer.interval()) +
                  " degrees a second)";
  return CommandStatus::Done;
}

CommandStatus ControllerAccess::jog(const JogRequest& request, JogResult& result) {
  const MotionStatus status = motionStatus();
  result = {};
  result.problem = JogProblem(request, status);
  if (!result.problem.empty()) return CommandStatus::BadRequest;
  result = JogTaken(request, status);
  Axis& axis = result.axis == "vertical" ? controller_.vertical() : controller_.horizontal();
  const AxisStatus& named = result.axis == "vertical" ? status.vertical : status.horizontal;
  // The client of the lease already held on this axis, read before jogging so that a different
  // client taken over can be reported; a speed of 0 replaces nobody.
  const std::string replaced = controller_.jogging().lease(result.axis == "vertical")
                                   ? controller_.jogging().lease(result.axis == "vertical")->client
                                   : std::string();
  // Degrees per second become steps per second: 2 degrees/s at 0.5 degrees per step gives 4
  // steps/s.
  guarded([&] { controller_.jog(axis, request.client, request.speed / named.degreesPerStep, result.lease); });
  if (request.speed != 0 && replaced != request.client) result.replaced = replaced;
  return CommandStatus::Done;
}

void ControllerAccess::endJogsOf(const std::string& client) {
  guarded([&] { controller_.endJogsOf(client); });
}
