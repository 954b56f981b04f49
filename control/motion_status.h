#pragma once
// The motion API beside the element names: where each axis stands and where
// it is headed, in steps and in degrees, how fast it goes, and the moves
// clients ask for. Degrees come from the mount profile; without one, from
// the panel's own 1.8-degree motors (ClassicProfile()).
#include <optional>
#include <string>
#include <string_view>

// One axis as the motion API reports it.
struct AxisStatus {
  std::string name;  // The profile's name for the axis ("pan"); "horizontal" or "vertical" without one.
  double steps = 0, degrees = 0;              // Where it stands (the count).
  double targetSteps = 0, targetDegrees = 0;  // Its command.
  bool moving = false;
  double speed = 0;  // Degrees per second, signed by the direction; 0 at rest.
  // Travel limits in degrees; none where only the step count limits the axis.
  std::optional<double> minimum, maximum;
  double degreesPerStep = 1.8;
  friend bool operator==(const AxisStatus&, const AxisStatus&) = default;
};

struct MotionStatus {
  AxisStatus horizontal, vertical;
  bool energized = false;
  std::string profile = "classic";  // The mount profile's name.
  // Under a mount profile: the axes ramp, and a move's top speed can be
  // capped. Without one each axis makes one step per 50 ms tick.
  bool profiled = false;
  friend bool operator==(const MotionStatus&, const MotionStatus&) = default;
};

// What the `moved` change carries: an axis came to rest at its target.
struct Arrival {
  std::string axis;  // "horizontal" or "vertical".
  std::string name;  // The profile's name for it.
  double steps = 0, degrees = 0;
};

struct MoveRequest {
  std::string axis;  // "horizontal", "vertical", or the profile's name for one.
  // The target: exactly one of the two.
  std::optional<double> degrees, steps;
  // Degrees per second: the most this move may go (under a profile).
  std::optional<double> speed;
};

struct MoveResult {
  std::string axis;               // "horizontal" or "vertical".
  double steps = 0, degrees = 0;  // The target taken.
  bool cut = false;               // The limits cut the target asked for.
  std::string note;               // Something the caller should know (a speed ignored).
  std::string problem;            // Why the request was refused; empty when it was not.
};

// The axis `name` names in `status` ("horizontal", "vertical", or the
// profile's name for one); null when none.
const AxisStatus* AxisNamed(const MotionStatus& status, std::string_view name);
// "horizontal" or "vertical" for one of `status`'s axes.
std::string_view AxisKey(const MotionStatus& status, const AxisStatus& axis);

// Why `request` cannot be carried out, or empty when it can: an unknown
// axis, a target given both ways or neither, a number that is not finite,
// a speed not above 0.
std::string MoveProblem(const MoveRequest& request, const MotionStatus& status);
// The whole step nearest to the request's target, before any limit; the
// request must have no problem.
double RequestedSteps(const MoveRequest& request, const AxisStatus& axis);
// Degrees shown to clients: rounded to a millionth, so 0.1 stays 0.1.
double ShownDegrees(double degrees);
