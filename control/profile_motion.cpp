/*
 * Pairs each axis with a StepPlanner, the profile's limits in steps and an optional speed cap.
 * commanded() sets each planner's limits and sends it to its axis's command; run() takes due steps
 * from both planners in time order and hands them to the axes. stop() makes each planner's
 * stopping point its axis's command.
 */
#include "control/profile_motion.h"

#include <algorithm>
#include <cmath>

// Speeds and acceleration go through stepsOf, in Limits order: maxSpeed, acceleration, startSpeed.
StepPlanner::Limits ProfileMotion::LimitsOf(const AxisProfile& axis) {
  return {axis.stepsOf(axis.maxSpeed), axis.stepsOf(axis.acceleration), axis.stepsOf(axis.startSpeed)};
}

// Backlash is rounded to whole steps for the planner; the unchanged limits are kept beside it so a
// cap can be reapplied on each command.
ProfileMotion::ProfileMotion(const MountProfile& profile, Axis& horizontal, Axis& vertical)
    : profile_(profile),
      horizontal_{horizontal,
                  StepPlanner(LimitsOf(profile.horizontal),
                              int(std::lround(profile.horizontal.stepsOf(profile.horizontal.backlash)))),
                  LimitsOf(profile.horizontal), std::nullopt},
      vertical_{vertical,
                StepPlanner(LimitsOf(profile.vertical),
                            int(std::lround(profile.vertical.stepsOf(profile.vertical.backlash)))),
                LimitsOf(profile.vertical), std::nullopt} {}

void ProfileMotion::standStill(const Axis& axis) {
  for (Driven* driven : {&horizontal_, &vertical_})
    if (&driven->axis == &axis) driven->planner.standAt(axis.actual().whole());
}

void ProfileMotion::standStill() {
  for (Driven* driven : {&horizontal_, &vertical_}) driven->planner.standAt(driven->axis.actual().whole());
}

StepPlanner::Limits ProfileMotion::Driven::capped() const {
  StepPlanner::Limits capped = limits;
  // A cap only lowers: 300 against a max of 500 gives max 300 and a start speed of at most 300; a
  // cap of 800 leaves the profile's limits.
  if (cap && *cap < capped.maxSpeed) {
    capped.maxSpeed = *cap;
    capped.startSpeed = std::min(capped.startSpeed, *cap);
  }
  return capped;
}

void ProfileMotion::capSpeed(const Axis& axis, std::optional<double> stepsPerSecond) {
  driven(axis).cap = stepsPerSecond;
}

void ProfileMotion::commanded(std::chrono::microseconds now) {
  Driven* both[] = {&horizontal_, &vertical_};
  if (!profile_.linkedMoves) {
    for (Driven* driven : both) driven->planner.setLimits(driven->capped());
  } else {
    // The shorter move is slowed to take as long as the longer one.
    int steps[2];
    double seconds[2];
    for (int i = 0; i < 2; ++i) {
      // Steps still to go, from the planner's position to the axis's command.
      steps[i] = std::abs(both[i]->axis.command().whole() - both[i]->planner.position());
      seconds[i] = StepPlanner::PlannedSeconds(steps[i], both[i]->capped());
    }
    const double longest = std::max(seconds[0], seconds[1]);
    // Example: 100 steps planned at 2 s and 400 at 4 s; the first axis's limits are slowed until
    // its move plans to about 4 s, while SlowedToTake returns the longer one's unchanged.
    for (int i = 0; i < 2; ++i)
      both[i]->planner.setLimits(StepPlanner::SlowedToTake(steps[i], both[i]->capped(), longest));
  }
  for (Driven* driven : both) driven->planner.moveTo(driven->axis.command().whole(), now);
}

void ProfileMotion::stop() {
  // planner.stop() returns where the ramp down will end; that becomes the axis's stop point.
  for (Driven* driven : {&horizontal_, &vertical_}) driven->axis.stopAt(driven->planner.stop());
}

void ProfileMotion::stop(const Axis& axis) {
  Driven& one = driven(axis);
  one.axis.stopAt(one.planner.stop());
}

std::optional<std::chrono::microseconds> ProfileMotion::nextDue() const {
  const auto first = horizontal_.planner.nextDue(), second = vertical_.planner.nextDue();
  if (!first) return second;
  if (!second) return first;
  return std::min(*first, *second);
}

void ProfileMotion::run(std::chrono::microseconds until, std::chrono::microseconds now) {
  for (;;) {
    Driven* next = nullptr;
    for (Driven* driven : {&horizontal_, &vertical_}) {
      const auto due = driven->planner.nextDue();
      // Only a strictly earlier step replaces the pick, so on a tie the horizontal axis steps
      // first.
      if (due && *due <= until && (next == nullptr || *due < *next->planner.nextDue())) next = driven;
    }
    if (next == nullptr) return;
    StepPlanner& planner = next->planner;
    // Example: at 1000 steps per second the interval is 1000 µs; a step 1500 µs late resumes from
    // now at speed 0, so take() sets off again at the starting speed.
    if (now - *planner.nextDue() > std::max(kLateFloor, planner.interval())) planner.resume(now);
    // Each take() moves nextDue() on or ends the move, so the loop ends once nothing is due by
    // `until`.
    next->axis.profileStep(planner.take());
  }
}
