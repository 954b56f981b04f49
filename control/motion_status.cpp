/*
 * Names, checks and converts motion requests against a status snapshot. AxisNamed tries the fixed
 * keys first and the profile's names after. MoveProblem uses it to refuse a request before
 * RequestedSteps converts the target, and ShownDegrees rounds every degree figure shown to
 * clients.
 */
#include "control/motion_status.h"

#include <cmath>

#include "model/mount_profile.h"

namespace {

// An absent value passes; only a present NaN or infinity fails.
bool Finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

}  // namespace

double ShownDegrees(double degrees) {
  // Rounding to a millionth turns 0.30000000000000004 into 0.3. A small negative value rounds to
  // -0, which the check below turns into 0.
  const double shown = std::round(degrees * 1e6) / 1e6;
  return shown == 0 ? 0 : shown;  // Never -0.
}

const AxisStatus* AxisNamed(const MotionStatus& status, std::string_view name) {
  if (name == "horizontal") return &status.horizontal;
  if (name == "vertical") return &status.vertical;
  // The empty check keeps an empty request from matching an axis whose name is empty; the fixed
  // keys win over a profile that reuses them.
  if (!name.empty() && name == status.horizontal.name) return &status.horizontal;
  if (!name.empty() && name == status.vertical.name) return &status.vertical;
  return nullptr;
}

std::string_view AxisKey(const MotionStatus& status, const AxisStatus& axis) {
  // Decided by address, so axis must be a member of this very status and not a copy; anything else
  // reads as horizontal.
  return &axis == &status.vertical ? "vertical" : "horizontal";
}

std::string MoveProblem(const MoveRequest& request, const MotionStatus& status) {
  if (AxisNamed(status, request.axis) == nullptr) {
    std::string names = "\"horizontal\" or \"vertical\"";
    // The profile's names are offered only when they differ from the fixed keys.
    if (status.horizontal.name != "horizontal" || status.vertical.name != "vertical")
      names += " (or \"" + status.horizontal.name + "\" and \"" + status.vertical.name + "\", as " +
               status.profile + " names them)";
    if (request.axis.empty()) return "name the axis: " + names;
    // The echoed name is cut to 64 characters.
    return "no axis is named \"" + request.axis.substr(0, 64) + "\": use " + names;
  }
  if (request.degrees && request.steps) return "give the target in \"degrees\" or in \"steps\", not both";
  if (!request.degrees && !request.steps) return "give the target in \"degrees\" or in \"steps\"";
  if (!Finite(request.degrees)) return "\"degrees\" must be a finite number";
  if (!Finite(request.steps)) return "\"steps\" must be a finite number";
  // The negated test also refuses NaN, which fails every comparison.
  if (request.speed && !(std::isfinite(*request.speed) && *request.speed > 0))
    return "\"speed\" must be a number of degrees per second above 0";
  return {};
}

double RequestedSteps(const MoveRequest& request, const AxisStatus& axis) {
  // Degrees are divided by the axis's step size before rounding. At 1.8 degrees a step, 9 degrees
  // gives 5 steps, and 10 degrees gives 5.56, which rounds to 6.
  const double steps = request.steps ? *request.steps : *request.degrees / axis.degreesPerStep;
  return std::round(steps);
}
