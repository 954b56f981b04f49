// The controller's side of the motion API: the status of its axes.
#include <cmath>

#include "control/controller.h"
#include "control/motion_status.h"
#include "model/mount_profile.h"

namespace {

// Builds one axis's report: steps and target come straight from the counts, and every degree
// figure goes through the profile and then ShownDegrees. A limit is filled only where the profile
// has one, so a missing limit stays empty rather than reading as 0.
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
  // The speed is signed by the direction and converted to degrees the same way as a position, so
  // it reads 0 at rest.
  status.speed = degrees(controller.stepsPerSecond(axis));
  if (profile.minimum) status.minimum = degrees(*profile.minimum);
  if (profile.maximum) status.maximum = degrees(*profile.maximum);
  return status;
}

}  // namespace

MotionStatus Controller::motionStatus() const {
  const Controller& controller = *this;
  static const MountProfile classic = ClassicProfile();  // Made once: the engine asks after every step.
  // With no mount profile, the classic profile supplies the axis names and the degree scale.
  const MountProfile& profile = controller.profile() != nullptr ? *controller.profile() : classic;
  MotionStatus status;
  status.horizontal = StatusOf(controller, controller.horizontal(), profile.horizontal);
  status.vertical = StatusOf(controller, controller.vertical(), profile.vertical);
  status.energized = controller.coils().energized();
  status.profile = profile.name;
  // False when the classic profile stood in, which tells clients that each axis makes one step a
  // tick, with no ramp and no speed cap.
  status.profiled = controller.profile() != nullptr;
  return status;
}
