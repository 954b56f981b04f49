// The ramp one axis moves on: its shape, its arrival, a new target mid-move,
// a reversal with backlash, a stop, and linked moves taking equal time.
#include "control/step_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using std::chrono::microseconds;

struct Made {
  double time;  // Seconds.
  int position;
  StepPlanner::Step step;
};

// Runs the planner until it rests (or `limit` steps), calling `at` before
// each step with the step's index so a test can change course.
std::vector<Made> RunToRest(StepPlanner& planner, int limit = 100000,
                            const std::function<void(std::size_t, StepPlanner&)>& at = {}) {
  std::vector<Made> made;
  while (planner.moving() && made.size() < std::size_t(limit)) {
    if (at) at(made.size(), planner);
    if (!planner.moving()) break;
    const double time = double(planner.nextDue()->count()) / 1e6;
    const StepPlanner::Step step = planner.take();
    made.push_back({time, planner.position(), step});
  }
  return made;
}

std::vector<double> Intervals(const std::vector<Made>& made) {
  std::vector<double> intervals;
  for (std::size_t i = 1; i < made.size(); ++i) intervals.push_back(made[i].time - made[i - 1].time);
  return intervals;
}

TEST(StepPlanner, RampsUpCruisesAndSlowsDownArrivingExactly) {
  struct Case {
    const char* what;
    StepPlanner::Limits limits;
    int target;
    bool reachesMax;
  };
  const Case cases[] = {
      {"trapezoid", {1000, 4000, 100}, 600, true},
      {"triangle: too short to reach the top", {1000, 4000, 100}, 120, false},
      {"from rest, no start speed", {500, 2000, 0}, -300, true},
      {"no ramp", {20, 0, 0}, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepPlanner planner(c.limits, 0);
    planner.moveTo(c.target, microseconds(50000));
    const std::vector<Made> made = RunToRest(planner);
    ASSERT_EQ(made.size(), std::size_t(std::abs(c.target)));
    EXPECT_EQ(made.front().time, 0.05);
    EXPECT_EQ(planner.position(), c.target);
    EXPECT_FALSE(planner.moving());
    for (const Made& m : made) {
      EXPECT_EQ(m.step.direction, c.target > 0 ? 1 : -1);
      EXPECT_LE(std::abs(m.position), std::abs(c.target));  // Never beyond the target.
    }
    const std::vector<double> intervals = Intervals(made);
    const double shortest = *std::min_element(intervals.begin(), intervals.end());
    if (c.reachesMax)
      EXPECT_NEAR(shortest, 1 / c.limits.maxSpeed, 1e-6);
    else
      EXPECT_GT(shortest, 1.01 / c.limits.maxSpeed);
    // Intervals shrink to the shortest, then grow: one valley, no bumps.
    const auto valley = std::min_element(intervals.begin(), intervals.end()) - intervals.begin();
    for (long i = 1; i <= valley; ++i) EXPECT_LE(intervals[i], intervals[i - 1] + 1e-9) << i;
    const auto lastShortest = intervals.rend() - std::min_element(intervals.rbegin(), intervals.rend()) - 1;
    for (std::size_t i = std::size_t(lastShortest) + 1; i < intervals.size(); ++i)
      EXPECT_GE(intervals[i], intervals[i - 1] - 1e-9) << i;
    // The move takes about what the continuous ramp says.
    const double took = made.back().time - made.front().time;
    EXPECT_NEAR(took, StepPlanner::MoveSeconds(c.target, c.limits), 0.1 * took + 0.06);
  }
}

TEST(StepPlanner, ANewTargetChangesCourseSmoothly) {
  const StepPlanner::Limits limits{800, 3000, 50};
  struct Case {
    const char* what;
    int first, second;
    std::size_t after;  // Steps made before the second target.
  };
  const Case cases[] = {
      {"further on", 200, 500, 100},
      {"nearer, still ahead", 400, 150, 60},
      {"behind: slows down first, then reverses", 400, -100, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepPlanner planner(limits, 0);
    planner.moveTo(c.first, microseconds(0));
    int furthest = 0;
    const std::vector<Made> made = RunToRest(planner, 100000, [&](std::size_t i, StepPlanner& p) {
      if (i == c.after) p.moveTo(c.second, microseconds(0));
    });
    for (const Made& m : made) furthest = std::max(furthest, m.position);
    EXPECT_EQ(planner.position(), c.second);
    // Every step's speed differs from the last by no more than the ramp
    // allows (a reversal passes through the start speed).
    for (std::size_t i = 2; i < made.size(); ++i) {
      // A reversal stops from the start speed and sets off again.
      if (made[i].step.direction != made[i - 2].step.direction) continue;
      const double before = 1 / (made[i - 1].time - made[i - 2].time);
      const double now = 1 / (made[i].time - made[i - 1].time);
      // Times are whole microseconds: allow for their rounding.
      const double rounding = 4 * std::pow(std::max(now, before), 3) * 1e-6;
      EXPECT_LE(std::abs(now * now - before * before), 2 * limits.acceleration + rounding) << i;
    }
    if (c.second < 0) {
      // It went on a little while slowing down, never past the first target.
      EXPECT_GT(furthest, int(c.after));
      EXPECT_LT(furthest, c.first);
    }
  }
}

TEST(StepPlanner, BacklashIsTakenUpOnEachReversalWithoutCounting) {
  StepPlanner planner({400, 0, 0}, 3);
  planner.moveTo(10, microseconds(0));
  std::vector<Made> made = RunToRest(planner);
  EXPECT_EQ(made.size(), 10u);  // The first move: nothing to take up.
  planner.moveTo(4, microseconds(1000000));
  made = RunToRest(planner);
  ASSERT_EQ(made.size(), 9u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(made[std::size_t(i)].step.counted) << i;
  for (const Made& m : made) EXPECT_EQ(m.step.direction, -1);
  EXPECT_EQ(planner.position(), 4);
  planner.moveTo(6, microseconds(2000000));  // And back again.
  made = RunToRest(planner);
  EXPECT_EQ(made.size(), 5u);
  EXPECT_EQ(planner.position(), 6);
}

TEST(StepPlanner, StopSlowsDownAndStandsWhereItSays) {
  const StepPlanner::Limits limits{1000, 2000, 100};
  StepPlanner planner(limits, 0);
  planner.moveTo(5000, microseconds(0));
  int stopsAt = 0;
  std::size_t stoppedAfter = 0;
  const std::vector<Made> made = RunToRest(planner, 100000, [&](std::size_t i, StepPlanner& p) {
    if (i == 400) {
      stopsAt = p.stop();
      stoppedAfter = i;
    }
  });
  EXPECT_EQ(planner.position(), stopsAt);
  EXPECT_EQ(planner.target(), stopsAt);
  // From about 1000 steps/s at 2000 steps/s²: about 250 steps to stop.
  const std::size_t slowing = made.size() - stoppedAfter;
  EXPECT_GT(slowing, 200u);
  EXPECT_LT(slowing, 260u);
  StepPlanner still({1000, 0, 0}, 0);  // No ramp: stops on the spot.
  still.moveTo(50, microseconds(0));
  RunToRest(still, 10);
  EXPECT_EQ(still.stop(), 10);
  EXPECT_TRUE(RunToRest(still).empty());
}

TEST(StepPlanner, ALinkedMoveSlowedToTheLongerOneArrivesWithIt) {
  const StepPlanner::Limits limits{600, 1500, 40};
  for (const auto& [longer, shorter] : {std::pair{900, 150}, std::pair{400, 390}, std::pair{1200, 30}}) {
    const double factor =
        StepPlanner::MoveSeconds(longer, limits) / StepPlanner::MoveSeconds(shorter, limits);
    StepPlanner first(limits, 0), second(StepPlanner::Slowed(limits, factor), 0);
    first.moveTo(longer, microseconds(0));
    second.moveTo(shorter, microseconds(0));
    const double a = RunToRest(first).back().time;
    const std::vector<Made> slowed = RunToRest(second);
    const double b = slowed.back().time;
    // Together: within a few percent, or the slowed axis's last step.
    const double lastStep = slowed.back().time - slowed[slowed.size() - 2].time;
    EXPECT_NEAR(a, b, std::max(0.03 * a, 1.5 * lastStep)) << longer << " and " << shorter;
  }
}

}  // namespace
