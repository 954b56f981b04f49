#include "control/step_planner.h"

#include <algorithm>
#include <cmath>

namespace {
int Sign(int value) { return (value > 0) - (value < 0); }
}  // namespace

void StepPlanner::standAt(int position) {
  position_ = target_ = position;
  moving_ = false;
  speed_ = 0;
  takeUp_ = 0;
  slowing_ = false;
}

void StepPlanner::moveTo(int target, std::chrono::microseconds now) {
  if (target != target_) slowing_ = false;
  target_ = target;
  if (moving_ || target_ == position_) return;
  moving_ = true;
  speed_ = 0;
  dueSeconds_ = std::chrono::duration<double>(now).count();
}

int StepPlanner::stop() {
  if (!moving_) return target_ = position_;
  const Limits& l = limits_;
  if (l.acceleration <= 0 || speed_ <= l.startSpeed) {
    // Stops on the step after this one at the latest: within one step.
    target_ = position_;
    moving_ = takeUp_ > 0;
    if (!moving_) speed_ = 0;
    return target_;
  }
  const int stepsToStop =
      int(std::ceil((speed_ * speed_ - l.startSpeed * l.startSpeed) / (2 * l.acceleration)));
  // Still taking up backlash: those steps come first and are not counted.
  target_ = position_ + direction_ * std::max(0, stepsToStop - takeUp_);
  return target_;
}

std::chrono::microseconds StepPlanner::interval() const {
  if (speed_ <= 0) return std::chrono::hours(1);
  return std::chrono::microseconds(std::llround(1e6 / speed_));
}

std::optional<std::chrono::microseconds> StepPlanner::nextDue() const {
  if (!moving_) return std::nullopt;
  return std::chrono::microseconds(std::llround(dueSeconds_ * 1e6));
}

double StepPlanner::startingSpeed() const {
  const Limits& l = limits_;
  if (l.acceleration <= 0) return l.maxSpeed;
  return std::min(l.maxSpeed, std::max(l.startSpeed, std::sqrt(2 * l.acceleration)));
}

double StepPlanner::nextSpeed(int stepsLeft) {
  const Limits& l = limits_;
  if (l.acceleration <= 0) return l.maxSpeed;
  const double v2 = speed_ * speed_, start2 = l.startSpeed * l.startSpeed;
  const double stepsToStop = (v2 - start2) / (2 * l.acceleration);
  // Once slowing down for a target, it goes on slowing (a step's margin
  // keeps rounding from speeding it up again near the top of a triangle).
  slowing_ = stepsLeft <= stepsToStop + (slowing_ ? 1 : 0);
  double next = 0;
  if (slowing_ || speed_ > l.maxSpeed)
    next = std::sqrt(std::max(v2 - 2 * l.acceleration, 0.0));  // Slow down.
  else
    next = std::min(std::sqrt(v2 + 2 * l.acceleration), l.maxSpeed);  // Speed up or cruise.
  return std::max(next, startingSpeed() == l.maxSpeed ? l.maxSpeed : std::max(l.startSpeed, 1.0));
}

void StepPlanner::resume(std::chrono::microseconds now) {
  if (!moving_) return;
  dueSeconds_ = std::chrono::duration<double>(now).count();
  speed_ = 0;
  slowing_ = false;
}

StepPlanner::Step StepPlanner::take() {
  if (!moving_) return {};
  const int wanted = Sign(target_ - position_);
  // Reverse only from a speed the axis can stop at; until then it keeps
  // going the old way, slowing down.
  const bool canTurn = speed_ <= std::max(limits_.startSpeed, startingSpeed()) || limits_.acceleration <= 0;
  Step step;
  if (takeUp_ > 0) {
    step = {direction_, false};
    --takeUp_;
  } else if (wanted != 0 && wanted != direction_ && (direction_ == 0 || canTurn)) {
    const bool reversal = direction_ != 0;
    direction_ = wanted;
    speed_ = 0;
    slowing_ = false;
    takeUp_ = reversal ? backlash_ : 0;
    step = {direction_, takeUp_ == 0};
    if (takeUp_ > 0) --takeUp_;
  } else {
    step = {direction_ != 0 ? direction_ : wanted, true};
  }
  if (step.counted) position_ += step.direction;
  const bool firstOfMove = speed_ == 0;

  const int left = target_ - position_;
  if (left == 0 && takeUp_ == 0) {
    moving_ = false;
    speed_ = 0;
    return step;
  }
  // Steps left in the direction of travel; a target behind means stop now.
  const int stepsLeft = Sign(left) == direction_ ? std::abs(left) + takeUp_ : (takeUp_ > 0 ? takeUp_ : 0);
  // The first step of a move (or of a reversal) sets off at the starting
  // speed; each one after it ramps from the one before.
  speed_ = firstOfMove ? startingSpeed() : nextSpeed(stepsLeft);
  dueSeconds_ += 1.0 / speed_;
  return step;
}

double StepPlanner::MoveSeconds(double steps, const Limits& l) {
  steps = std::abs(steps);
  if (steps == 0) return 0;
  if (l.acceleration <= 0) return steps / l.maxSpeed;
  const double rampSteps = (l.maxSpeed * l.maxSpeed - l.startSpeed * l.startSpeed) / (2 * l.acceleration);
  if (2 * rampSteps >= steps) {
    const double peak = std::sqrt(l.startSpeed * l.startSpeed + l.acceleration * steps);
    return 2 * (peak - l.startSpeed) / l.acceleration;
  }
  return 2 * (l.maxSpeed - l.startSpeed) / l.acceleration + (steps - 2 * rampSteps) / l.maxSpeed;
}

double StepPlanner::PlannedSeconds(int steps, const Limits& limits) {
  StepPlanner planner(limits, 0);
  planner.moveTo(steps, std::chrono::microseconds(0));
  while (planner.moving()) {
    const double due = planner.dueSeconds_;
    planner.take();
    if (!planner.moving()) return due;
  }
  return 0;
}

StepPlanner::Limits StepPlanner::SlowedToTake(int steps, const Limits& limits, double seconds) {
  const double own = PlannedSeconds(steps, limits);
  if (own <= 0 || own >= seconds) return limits;
  // The planned time grows with the factor: halve the interval that holds it.
  double low = 1, high = 2 * seconds / own + 1;
  for (int round = 0; round < 30 && high - low > 1e-4; ++round) {
    const double middle = (low + high) / 2;
    (PlannedSeconds(steps, Slowed(limits, middle)) < seconds ? low : high) = middle;
  }
  return Slowed(limits, (low + high) / 2);
}

StepPlanner::Limits StepPlanner::Slowed(const Limits& l, double factor) {
  if (factor <= 1) return l;
  return {l.maxSpeed / factor, l.acceleration / (factor * factor), l.startSpeed / factor};
}
