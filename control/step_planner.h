#pragma once
// When each step of one axis falls due under a mount profile: a ramp from
// the start speed up to the maximum speed and back down (a trapezoid, or a
// triangle for a short move), planned one step at a time so a new target
// can take over mid-move. Counts are steps of the axis's drive mode; times
// are absolute, in microseconds of the engine's clock.
//
// Each step's speed follows v(n+1)^2 = v(n)^2 +- 2a (one step of constant
// acceleration), so the speed rises and falls linearly in time; the axis
// decelerates once the steps left are no more than the steps it needs to
// stop, and so arrives on its target without overshoot. A reversal first
// slows the axis to its start speed in the old direction, then takes up the
// backlash (steps that turn the motor but are not counted), then moves on.
#include <chrono>
#include <optional>

class StepPlanner {
 public:
  struct Limits {
    double maxSpeed = 20;     // Steps per second.
    double acceleration = 0;  // Steps per second²; 0: every step at maxSpeed.
    double startSpeed = 0;    // Steps per second the axis may start and stop at.
  };
  // One step as made: its direction (+1 or -1) and whether it counts
  // towards the position (backlash take-up does not).
  struct Step {
    int direction = 0;
    bool counted = true;
  };

  StepPlanner(Limits limits, int backlashSteps) : limits_(limits), backlash_(backlashSteps) {}

  // The axis stands at `position` (start-up, a restored state, Zero Calc):
  // any move ends at once.
  void standAt(int position);
  // Sets the target; a move starts (its first step due at `now`) or changes
  // course.
  void moveTo(int target, std::chrono::microseconds now);
  // Slows down at the acceleration and stops as soon as it can: the target
  // becomes where the axis will stand, which is returned.
  int stop();
  // The limits for the moves from now on (linked moves slow one axis down).
  void setLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

  bool moving() const { return moving_; }
  int position() const { return position_; }
  int target() const { return target_; }
  // Steps per second of the last step, signed by its direction; 0 at rest.
  double speed() const { return moving_ ? speed_ * direction_ : 0; }
  // The time between steps at the last step's speed; long at rest.
  std::chrono::microseconds interval() const;
  // When the next step falls due; empty at rest.
  std::optional<std::chrono::microseconds> nextDue() const;
  // The engine was held up past the next step's time: the axis sets off
  // again from its start speed at `now` instead of catching up in a burst.
  void resume(std::chrono::microseconds now);
  // Makes the step that is due and plans the one after it.
  Step take();

  // Seconds a move of `steps` takes from rest to rest with `limits`: the
  // continuous ramp, and the planner's own steps (from the first step to
  // the last, which linked moves compare).
  static double MoveSeconds(double steps, const Limits& limits);
  static double PlannedSeconds(int steps, const Limits& limits);
  // The limits, slowed, that make a move of `steps` take `seconds` as
  // planned (to within a fraction of a step).
  static Limits SlowedToTake(int steps, const Limits& limits, double seconds);
  // The limits that make the same move take `factor` times as long: speeds
  // divided by the factor, the acceleration by its square.
  static Limits Slowed(const Limits& limits, double factor);

 private:
  // The speed of the step after one made at `speed_`.
  double nextSpeed(int stepsLeft);
  double startingSpeed() const;

  Limits limits_;
  int backlash_;
  int position_ = 0;
  int target_ = 0;
  int direction_ = 0;  // Of the last step; 0 before the first.
  int takeUp_ = 0;     // Backlash steps still to make before counting again.
  double speed_ = 0;   // Of the last step, steps per second.
  double dueSeconds_ = 0;
  bool moving_ = false;
  bool slowing_ = false;  // Slowing down for the target.
};
