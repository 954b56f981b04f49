#pragma once
// The axes' motion under a mount profile: a ramp planner per axis, each step
// made at its own time, linked two-axis moves, and STOP as a ramp down.
// Without a profile the controller moves one step per 50 ms tick instead.
#include <chrono>
#include <optional>

#include "control/axis.h"
#include "control/step_planner.h"
#include "model/mount_profile.h"

class ProfileMotion {
 public:
  // A step later than one step interval at its axis's speed (and at least
  // this) is not made up for: its axis sets off again on its ramp from the
  // time it is made. A burst of catch-up steps is what a rotor cannot
  // follow, and a rotor held up that long has lost its speed anyway.
  static constexpr std::chrono::microseconds kLateFloor{200};

  // `profile` and both axes must outlive this.
  ProfileMotion(const MountProfile& profile, Axis& horizontal, Axis& vertical);

  const MountProfile& profile() const { return profile_; }
  // Each planner stands where its axis stands (start-up, restore, Zero Calc).
  void standStill();
  // Zero Calc on one axis: that axis's planner stands where the axis now
  // stands; the other axis moves on.
  void standStill(const Axis& axis);
  // An axis took a new command at `now`: its planner heads there; with
  // linked moves both are timed to arrive together.
  void commanded(std::chrono::microseconds now);
  // The most `axis` may go, in steps per second, on the move its command
  // starts (call it before commanded()): the profile's (empty), or less.
  // The cap holds until the axis's next command sets another.
  void capSpeed(const Axis& axis, std::optional<double> stepsPerSecond);
  // STOP: both slow down at the profile's acceleration; each command
  // becomes where its axis will stand.
  void stop();
  // One axis slows down the same way (a jog that ended); the other moves on.
  void stop(const Axis& axis);

  // When the next step of either axis falls due; empty at rest.
  std::optional<std::chrono::microseconds> nextDue() const;
  // Makes every step due by `until`, in time order, at the clock's `now`.
  // A step made too late (see kLateFloor) starts its axis's ramp afresh.
  void run(std::chrono::microseconds until, std::chrono::microseconds now);
  bool moving() const { return horizontal_.planner.moving() || vertical_.planner.moving(); }
  const StepPlanner& planner(const Axis& axis) const {
    return axis.profile() == &profile_.horizontal ? horizontal_.planner : vertical_.planner;
  }

 private:
  struct Driven {
    Axis& axis;
    StepPlanner planner;
    StepPlanner::Limits limits;  // The profile's, in steps.
    std::optional<double> cap;   // A client's top speed for this move, steps per second.
    // The profile's limits under the cap.
    StepPlanner::Limits capped() const;
  };
  Driven& driven(const Axis& axis) {
    return axis.profile() == &profile_.horizontal ? horizontal_ : vertical_;
  }
  static StepPlanner::Limits LimitsOf(const AxisProfile& axis);

  const MountProfile& profile_;
  Driven horizontal_, vertical_;
};
