// The motion API on the controller (ControllerAccess on the virtual clock):
// moves in degrees and steps arrive and are announced once per arrival, the
// status follows them, targets are cut as the command fields cut typing, a
// move's speed can be capped, STOP ramps down and releases, and refused
// requests change nothing. Under a profile and without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"
#include "model/conversions.h"
#include "tests/support/test_head_profile.h"

namespace {

MountProfile Profile() {
  MountProfile profile = TestHeadProfile(DriveMode::Wave);  // 1.8 degrees a step.
  profile.horizontal.minimum = -40;                         // Steps: -72..72 degrees.
  profile.horizontal.maximum = 40;
  profile.vertical.minimum = -10;  // -18..108 degrees.
  profile.vertical.maximum = 60;
  return profile;
}

// The panel on its own clock and port, with every arrival it announces.
struct MotionRig {
  explicit MotionRig(const MountProfile* profile = nullptr) : rig(time, port, profile) {
    rig.access.subscribe([this](const PanelChange& change) {
      if (change.kind == PanelChange::Kind::Moved) {
        arrivals.push_back(change.moved);
        arrivalTimes.push_back(change.time);
      }
      if (change.kind == PanelChange::Kind::PortWrite) lastWrite = change.time;
    });
    rig.start();
  }
  MoveResult move(const std::string& axis, std::optional<double> degrees, std::optional<double> steps = {},
                  std::optional<double> speed = {}) {
    MoveResult result;
    EXPECT_EQ(rig.access.moveTo({axis, degrees, steps, speed}, result), CommandStatus::Done)
        << result.problem;
    return result;
  }
  MotionStatus status() const { return rig.access.motionStatus(); }

  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig;
  std::vector<Arrival> arrivals;
  std::vector<std::chrono::microseconds> arrivalTimes;
  std::chrono::microseconds lastWrite{};
};

TEST(MotionApi, AMoveArrivesAndIsAnnouncedOncePerArrivalWhileTheStatusFollowsIt) {
  const MountProfile profile = Profile();
  MotionRig run(&profile);
  const MoveResult taken = run.move("tilt", 36);
  EXPECT_EQ(taken.axis, "vertical");
  EXPECT_EQ(taken.steps, 20);
  EXPECT_EQ(taken.degrees, 36);
  EXPECT_FALSE(taken.cut);
  EXPECT_EQ(run.rig.text("txt_command_v"), "20");  // Typed into the field, then the button.

  run.rig.run(200);
  MotionStatus status = run.status();
  EXPECT_TRUE(status.vertical.moving);
  EXPECT_GT(status.vertical.speed, 0);
  EXPECT_LE(status.vertical.speed, 90);
  EXPECT_GT(status.vertical.steps, 0);
  EXPECT_LT(status.vertical.steps, 20);
  EXPECT_EQ(status.vertical.targetDegrees, 36);
  EXPECT_FALSE(status.horizontal.moving);
  EXPECT_TRUE(status.energized);
  EXPECT_TRUE(run.arrivals.empty());

  run.rig.run(2000);
  status = run.status();
  EXPECT_FALSE(status.vertical.moving);
  EXPECT_EQ(status.vertical.speed, 0);
  EXPECT_EQ(status.vertical.steps, 20);
  EXPECT_EQ(status.vertical.degrees, 36);
  ASSERT_EQ(run.arrivals.size(), 1u);
  EXPECT_EQ(run.arrivals[0].axis, "vertical");
  EXPECT_EQ(run.arrivals[0].name, "tilt");
  EXPECT_EQ(run.arrivals[0].steps, 20);
  EXPECT_EQ(run.arrivals[0].degrees, 36);
  EXPECT_EQ(run.arrivalTimes[0], run.lastWrite);  // Announced with the last step, not a tick later.

  // Both axes at once: one arrival each. A move to where an axis stands is
  // no move, and nothing arrives.
  run.move("horizontal", std::nullopt, -5);
  run.move("vertical", 0);
  run.rig.run(3000);
  ASSERT_EQ(run.arrivals.size(), 3u);
  EXPECT_EQ(run.arrivals[1].axis == "horizontal" ? run.arrivals[1].steps : run.arrivals[2].steps, -5);
  EXPECT_NE(run.arrivals[1].axis, run.arrivals[2].axis);
  run.move("vertical", 0);
  run.rig.run(1000);
  EXPECT_EQ(run.arrivals.size(), 3u);
}

TEST(MotionApi, TargetsAreCutToTheLimitsAsTheCommandFieldsCutTyping) {
  struct Case {
    const char* axis;
    std::optional<double> degrees, steps;
    double taken;
    bool cut;
    const char* field;
  };
  const Case cases[] = {
      {"pan", 500, {}, 40, true, "txt_command_h"},
      {"horizontal", -73, {}, -40, true, "txt_command_h"},
      {"tilt", {}, -30, -10, true, "txt_command_v"},
      {"tilt", 1e300, {}, 60, true, "txt_command_v"},  // Beyond any step count.
      {"pan", 3.7, {}, 2, false, "txt_command_h"},     // The nearest step is no cut.
      {"tilt", {}, 60, 60, false, "txt_command_v"},    // At the limit exactly.
  };
  const MountProfile profile = Profile();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.degrees.value_or(c.steps.value_or(0))));
    MotionRig run(&profile);
    const MoveResult taken = run.move(c.axis, c.degrees, c.steps);
    EXPECT_EQ(taken.steps, c.taken);
    EXPECT_EQ(taken.degrees, c.taken * 1.8);
    EXPECT_EQ(taken.cut, c.cut);
    EXPECT_EQ(run.rig.text(c.field), NumberText(c.taken));
    run.rig.run(5000);
    EXPECT_EQ(
        std::string(c.field) == "txt_command_h" ? run.status().horizontal.steps : run.status().vertical.steps,
        c.taken);
  }
  // The horizontal limit lamps light as for a typed command.
  MotionRig run(&profile);
  run.move("pan", 100);
  EXPECT_EQ(run.rig.back("LED_MAX"), colour::kRed);
}

TEST(MotionApi, ASpeedCapsOnlyTheMoveItCameWith) {
  const MountProfile profile = Profile();
  MotionRig run(&profile);
  run.move("pan", 72, std::nullopt, /*speed=*/18);  // 72 degrees at 18 a second: 4 s at least.
  double fastest = 0;
  for (int i = 0; i < 35; ++i) {
    run.rig.run(100);
    fastest = std::max(fastest, run.status().horizontal.speed);
  }
  EXPECT_TRUE(run.status().horizontal.moving);  // 3.5 s in.
  EXPECT_LE(fastest, 18 + 1e-9);
  EXPECT_GT(fastest, 9);
  run.rig.run(1500);
  ASSERT_EQ(run.arrivals.size(), 1u);

  // The next move goes at the profile's speed again: back in under 1.5 s.
  run.move("pan", 0);
  run.rig.run(1500);
  EXPECT_EQ(run.status().horizontal.steps, 0);
  EXPECT_EQ(run.arrivals.size(), 2u);
}

TEST(MotionApi, StopRampsDownAnnouncesWhereTheAxisStandsAndReleasesTheCoils) {
  const MountProfile profile = Profile();
  MotionRig run(&profile);
  run.move("tilt", 108);
  run.rig.run(700);
  ASSERT_TRUE(run.status().vertical.moving);
  EXPECT_EQ(run.rig.access.stopMotion(), CommandStatus::Done);
  EXPECT_TRUE(run.status().energized);  // Still driving while it slows down.
  EXPECT_TRUE(run.arrivals.empty());
  run.rig.run(2000);
  const MotionStatus status = run.status();
  EXPECT_FALSE(status.vertical.moving);
  EXPECT_FALSE(status.energized);
  EXPECT_LT(status.vertical.steps, 60);
  EXPECT_EQ(status.vertical.targetSteps, status.vertical.steps);
  ASSERT_EQ(run.arrivals.size(), 1u);
  EXPECT_EQ(run.arrivals[0].steps, status.vertical.steps);

  // STOP before a move has made a step: the axis stands at once, and says so
  // at once.
  run.move("pan", 36);
  EXPECT_TRUE(run.status().horizontal.moving);
  run.rig.access.stopMotion();
  EXPECT_FALSE(run.status().horizontal.moving);
  ASSERT_EQ(run.arrivals.size(), 2u);
  EXPECT_EQ(run.arrivals[1].axis, "horizontal");
  EXPECT_EQ(run.arrivals[1].steps, 0);
}

TEST(MotionApi, RefusedRequestsSayWhyAndChangeNothing) {
  struct Case {
    MoveRequest request;
    const char* says;
  };
  const Case cases[] = {
      {{"roll", 10, {}, {}},
       "no axis is named \"roll\": use \"horizontal\" or \"vertical\" (or \"pan\" and \"tilt\""},
      {{"", 10, {}, {}}, "name the axis"},
      {{"Pan", 10, {}, {}}, "no axis is named \"Pan\""},
      {{"pan", 10, 5, {}}, "not both"},
      {{"pan", {}, {}, {}}, "give the target in \"degrees\" or in \"steps\""},
      {{"pan", std::numeric_limits<double>::infinity(), {}, {}}, "\"degrees\" must be a finite number"},
      {{"pan", {}, std::numeric_limits<double>::quiet_NaN(), {}}, "\"steps\" must be a finite number"},
      {{"pan", 10, {}, 0}, "\"speed\" must be a number of degrees per second above 0"},
      {{"pan", 10, {}, -5}, "above 0"},
      {{"pan", 10, {}, std::numeric_limits<double>::infinity()}, "above 0"},
  };
  const MountProfile profile = Profile();
  MotionRig run(&profile);
  const std::string typed = run.rig.text("txt_command_h");
  for (const Case& c : cases) {
    MoveResult result;
    EXPECT_EQ(run.rig.access.moveTo(c.request, result), CommandStatus::BadRequest) << c.says;
    EXPECT_NE(result.problem.find(c.says), std::string::npos) << result.problem;
  }
  run.rig.run(1000);
  EXPECT_EQ(run.rig.text("txt_command_h"), typed);
  EXPECT_EQ(run.rig.state("energy"), "0");
  EXPECT_EQ(run.status().horizontal.targetSteps, 0);
}

TEST(MotionApi, WithoutAProfileTheAxesMoveInThePanelsOwnStepsOfOnePointEightDegrees) {
  MotionRig run;
  MotionStatus status = run.status();
  EXPECT_EQ(status.profile, "classic");
  EXPECT_FALSE(status.profiled);
  EXPECT_EQ(status.horizontal.name, "horizontal");
  EXPECT_EQ(status.horizontal.minimum, -45);
  EXPECT_EQ(status.horizontal.maximum, 45);
  EXPECT_FALSE(status.vertical.minimum);
  EXPECT_FALSE(status.vertical.maximum);

  const MoveResult taken = run.move("vertical", -9, std::nullopt, /*speed=*/5);
  EXPECT_EQ(taken.steps, -5);
  EXPECT_NE(taken.note.find("\"speed\" is ignored"), std::string::npos);
  run.rig.run(120);  // Two step ticks.
  status = run.status();
  EXPECT_TRUE(status.vertical.moving);
  EXPECT_EQ(status.vertical.speed, -36);  // 20 steps a second.
  EXPECT_EQ(status.vertical.degrees, status.vertical.steps * 1.8);
  run.rig.run(500);
  ASSERT_EQ(run.arrivals.size(), 1u);
  EXPECT_EQ(run.arrivals[0].degrees, -9);
  EXPECT_EQ(run.status().vertical.speed, 0);

  // A fractional command typed into the horizontal field: the count settles
  // on the step below it, and that is where the axis arrives.
  run.rig.type("txt_command_h", "2.5");
  run.rig.click("cmd_H");
  run.rig.run(500);
  EXPECT_FALSE(run.status().horizontal.moving);
  EXPECT_EQ(run.status().horizontal.targetSteps, 2.5);
  ASSERT_EQ(run.arrivals.size(), 2u);
  EXPECT_EQ(run.arrivals[1].steps, 2);

  // Cut at the panel's travel of 25 steps, the lamp lit.
  const MoveResult cut = run.move("horizontal", 90);
  EXPECT_EQ(cut.steps, 25);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(run.rig.back("LED_MAX"), colour::kRed);
}

TEST(MotionApi, EveryLegOfASequenceIsAnArrivalOfEachAxisThatMoved) {
  // The sequence commands its next leg in the step tick that ends the last
  // one: each arrival is still announced, once.
  for (const bool profiled : {false, true}) {
    SCOPED_TRACE(profiled ? "profile" : "classic");
    const MountProfile profile = Profile();
    MotionRig run(profiled ? &profile : nullptr);
    const char* targets[][3] = {{"A", "2", "3"}, {"B", "-2", "5"}, {"C", "0", "1"}, {"D", "0", "0"}};
    for (const auto& [letter, horizontal, vertical] : targets) {
      run.rig.type(std::string("txt_H") + letter, horizontal);
      run.rig.type(std::string("txt_V") + letter, vertical);
    }
    run.rig.click("cmd_SEQUENCE");
    run.rig.run(10000);
    std::vector<std::string> seen;
    for (const Arrival& arrival : run.arrivals)
      seen.push_back(arrival.axis + " " + NumberText(arrival.steps));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"horizontal -2", "horizontal 0", "horizontal 2", "vertical 0",
                                              "vertical 1", "vertical 3", "vertical 5"}));
  }
}

TEST(MotionApi, ZeroCalcDuringAMoveIsNoArrival) {
  for (const bool profiled : {false, true}) {
    SCOPED_TRACE(profiled ? "profile" : "classic");
    const MountProfile profile = Profile();
    MotionRig run(profiled ? &profile : nullptr);
    run.move("vertical", std::nullopt, 40);
    run.rig.run(300);
    run.rig.click("cmd_RESET_V");
    run.rig.run(2000);
    EXPECT_TRUE(run.arrivals.empty());
    EXPECT_FALSE(run.status().vertical.moving);
  }
}

}  // namespace
