#include "control/motion_status.h"

#include <cmath>

#include "control/controller.h"
#include "model/mount_profile.h"

namespace {

AxisStatus StatusOf(const Controller& controller, const Axis& axis, const AxisProfile& profile) {
  AxisStatus status;
  status.name = profile.name;
  status.degreesPerStep = profile.degreesPerStep();
  auto degrees = [&](double steps) { return ShownDegrees(profile.degreesOf(steps)); };
  status.steps = axis.actual().number();
  status.degrees = degrees(status.steps);
  status.targetSteps = axis.command().number();
  status.targetDegrees = degrees(status.targetSteps);
  status.moving = controller.moving(axis);
  status.speed = degrees(controller.stepsPerSecond(axis));
  if (profile.minimum) status.minimum = degrees(*profile.minimum);
  if (profile.maximum) status.maximum = degrees(*profile.maximum);
  return status;
}

bool Finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

}  // namespace

double ShownDegrees(double degrees) {
  const double shown = std::round(degrees * 1e6) / 1e6;
  return shown == 0 ? 0 : shown;  // Never -0.
}

MotionStatus MotionStatusOf(const Controller& controller) {
  static const MountProfile classic = ClassicProfile();  // Made once: the engine asks after every step.
  const MountProfile& profile = controller.profile() != nullptr ? *controller.profile() : classic;
  MotionStatus status;
  status.horizontal = StatusOf(controller, controller.horizontal(), profile.horizontal);
  status.vertical = StatusOf(controller, controller.vertical(), profile.vertical);
  status.energized = controller.coils().energized();
  status.profile = profile.name;
  status.profiled = controller.profile() != nullptr;
  return status;
}

const AxisStatus* AxisNamed(const MotionStatus& status, std::string_view name) {
  if (name == "horizontal") return &status.horizontal;
  if (name == "vertical") return &status.vertical;
  if (!name.empty() && name == status.horizontal.name) return &status.horizontal;
  if (!name.empty() && name == status.vertical.name) return &status.vertical;
  return nullptr;
}

std::string_view AxisKey(const MotionStatus& status, const AxisStatus& axis) {
  return &axis == &status.vertical ? "vertical" : "horizontal";
}

std::string MoveProblem(const MoveRequest& request, const MotionStatus& status) {
  if (AxisNamed(status, request.axis) == nullptr) {
    std::string names = "\"horizontal\" or \"vertical\"";
    if (status.horizontal.name != "horizontal" || status.vertical.name != "vertical")
      names += " (or \"" + status.horizontal.name + "\" and \"" + status.vertical.name + "\", as " +
               status.profile + " names them)";
    if (request.axis.empty()) return "name the axis: " + names;
    return "no axis is named \"" + request.axis.substr(0, 64) + "\": use " + names;
  }
  if (request.degrees && request.steps) return "give the target in \"degrees\" or in \"steps\", not both";
  if (!request.degrees && !request.steps) return "give the target in \"degrees\" or in \"steps\"";
  if (!Finite(request.degrees)) return "\"degrees\" must be a finite number";
  if (!Finite(request.steps)) return "\"steps\" must be a finite number";
  if (request.speed && !(std::isfinite(*request.speed) && *request.speed > 0))
    return "\"speed\" must be a number of degrees per second above 0";
  return {};
}

double RequestedSteps(const MoveRequest& request, const AxisStatus& axis) {
  const double steps = request.steps ? *request.steps : *request.degrees / axis.degreesPerStep;
  return std::round(steps);
}
