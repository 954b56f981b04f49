/*
 * Wires a controller to a virtual clock, a recording port and two recording sound players, and
 * drives it by element name through ControllerAccess. Both public constructors delegate to a
 * private one. The first owns a fresh clock and writes through the simulated port; the second
 * borrows a clock and a backend made elsewhere. The clock's ticks, and under a profile its motion
 * steps, call back into the access layer. The take methods collect what the port and players
 * recorded since the last look.
 */
#include "control/headless_rig.h"

#include <stdexcept>
#include <string>

#include "control/coil_output.h"

HeadlessRig::HeadlessRig(const LocalDateTime& start)
    : HeadlessRig(std::make_unique<VirtualTime>(start), nullptr, nullptr, nullptr) {}

HeadlessRig::HeadlessRig(VirtualTime& clock, PortOutput& backend, const MountProfile* profile)
    : HeadlessRig(nullptr, &clock, &backend, profile) {}

// Members are built in declaration order. So ownTime_ is set before time binds to it, simulated
// exists before port writes through it, and the clock, port and players are ready before the
// controller that uses them.
HeadlessRig::HeadlessRig(std::unique_ptr<VirtualTime> ownTime, VirtualTime* clock, PortOutput* backend,
                         const MountProfile* profile)
    : ownTime_(std::move(ownTime)),
      time(clock != nullptr ? *clock : *ownTime_),
      port(time, backend != nullptr ? *backend : simulated, CoilOutput::kDataRegister),
      firstPlayer(time, "MMCWAVE", sounds),
      secondPlayer(time, "MMCWAVE_2", sounds),
      controller(Platform{port, firstPlayer, secondPlayer, time, time, [this] { ++closes; }}, profile),
      access(controller) {
  // Both the step tick and the status tick go through the access layer rather than to the
  // controller directly.
  time.setTicks([this] { access.stepTick(); }, [this] { access.statusTick(); });
  // Without a profile there are no motor steps of their own to schedule.
  if (controller.profile() != nullptr)
    time.setMotion([this] { return controller.nextMotionStep(); },
                   [this](std::chrono::microseconds now) { access.motionTick(now); });
}

namespace {
// Any status but Done becomes std::invalid_argument naming the action and the element, for example
// "cannot click nope".
void expect(CommandStatus status, std::string_view what, std::string_view name) {
  if (status != CommandStatus::Done)
    throw std::invalid_argument("cannot " + std::string(what) + " " + std::string(name));
}
}  // namespace

void HeadlessRig::click(std::string_view element) { expect(access.click(element), "click", element); }

void HeadlessRig::type(std::string_view element, std::string_view text) {
  expect(access.type(element, text), "type into", element);
}

std::string HeadlessRig::text(std::string_view element) const {
  const auto view = access.show(element);
  if (!view) throw std::invalid_argument("no element " + std::string(element));
  return view->text;
}

Colour HeadlessRig::back(std::string_view element) const {
  const auto view = access.show(element);
  if (!view) throw std::invalid_argument("no element " + std::string(element));
  return view->back;
}

std::string HeadlessRig::state(std::string_view variable) const {
  const auto value = access.state(variable);
  if (!value) throw std::invalid_argument("no state variable " + std::string(variable));
  return value->value;
}

std::vector<int> HeadlessRig::takeWrites() {
  std::vector<int> values;
  // Only Write calls give values; every other recorded call is passed over.
  for (const PortCall& call : port.takeCalls())
    if (call.function == PortCall::Function::Write) values.push_back(call.value);
  return values;
}

std::vector<std::string> HeadlessRig::takeCues() {
  std::vector<std::string> played;
  // Only Play commands count, each as the player, a space and the file. The clear below drops
  // Close and Open as well, so the next call sees only newer commands.
  for (const SoundCommand& c : sounds)
    if (c.verb == "Play") played.push_back(c.player + " " + c.file);
  sounds.clear();
  return played;
}
