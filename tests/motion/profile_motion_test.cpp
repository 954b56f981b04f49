// The panel under a mount profile, on the virtual clock: the coil patterns
// each drive mode puts on the lines, both axes' limits, arrival, STOP as a
// ramp, the saver waiting for rest, and linked moves arriving together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/coil_patterns.h"
#include "control/headless_rig.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"

namespace {

MountProfile Profile(DriveMode drive = DriveMode::Wave) {
  MountProfile profile = ClassicProfile();
  profile.name = "test";
  for (AxisProfile* axis : {&profile.horizontal, &profile.vertical}) {
    axis->drive = drive;
    axis->maxSpeed = 90;       // Degrees/s: 50 full steps a second.
    axis->acceleration = 360;  // Degrees/s².
    axis->startSpeed = 9;
  }
  profile.horizontal.minimum = -40;
  profile.horizontal.maximum = 40;
  profile.vertical.minimum = -10;
  profile.vertical.maximum = 60;
  return profile;
}

// The rig on its own clock and port, moving by `profile`.
struct ProfileRig {
  explicit ProfileRig(const MountProfile& profile) : rig(time, port, &profile) { rig.start(); }
  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig;
  // The bytes written from here on, with their times in microseconds.
  std::vector<std::pair<long long, int>> writes() {
    std::vector<std::pair<long long, int>> out;
    for (const PortCall& call : rig.port.takeCalls())
      if (call.function == PortCall::Function::Write) out.emplace_back(call.time.count(), call.value);
    return out;
  }
};

TEST(ProfileMotion, EachDriveModePutsItsPatternsOnTheLinesInTheWiredOrder) {
  struct Case {
    DriveMode drive;
    std::array<int, 4> order;
    std::vector<int> nibbles;  // The horizontal lines of the first steps.
  };
  const Case cases[] = {
      {DriveMode::Wave, {0, 2, 1, 3}, {0b0100, 0b0010, 0b1000, 0b0001}},
      {DriveMode::Wave, {0, 1, 2, 3}, {0b0010, 0b0100, 0b1000, 0b0001}},
      {DriveMode::Full, {0, 1, 2, 3}, {0b0110, 0b1100, 0b1001, 0b0011}},
      {DriveMode::Half, {0, 1, 2, 3}, {0b0011, 0b0010, 0b0110, 0b0100, 0b1100, 0b1000, 0b1001, 0b0001}},
  };
  for (const Case& c : cases) {
    MountProfile profile = Profile(c.drive);
    profile.horizontal.coilOrder = c.order;
    for (bool inverted : {false, true}) {
      SCOPED_TRACE(std::to_string(int(c.drive)) + (inverted ? " inverted" : ""));
      profile.horizontal.inverted = inverted;
      ProfileRig run(profile);
      run.writes();
      run.rig.type("txt_command_h", std::to_string(c.nibbles.size()));
      run.rig.click("cmd_H");
      run.rig.run(2000);
      std::vector<int> nibbles;
      for (const auto& [time, value] : run.writes()) nibbles.push_back(value & 0x0F);
      // The coils come on holding the rotor on phase 0, then one write a step.
      ASSERT_EQ(nibbles.size(), c.nibbles.size() + 1);
      EXPECT_EQ(nibbles.front(), CoilPattern(profile.horizontal, 0));
      nibbles.erase(nibbles.begin());
      std::vector<int> wanted = c.nibbles;
      if (inverted) {
        // The field turns the other way: the patterns run backwards.
        const int phases = PhasesOf(c.drive);
        for (std::size_t i = 0; i < wanted.size(); ++i)
          wanted[i] = CoilPattern(profile.horizontal, phases - int(i) - 1);
      }
      EXPECT_EQ(nibbles, wanted);
      EXPECT_EQ(run.rig.state("position_actual_H"), std::to_string(c.nibbles.size()));
      EXPECT_EQ(run.rig.text("txt_actual_h"), std::to_string(c.nibbles.size()));
    }
  }
}

TEST(ProfileMotion, BothAxesAreHeldWithinTheirLimits) {
  struct Case {
    const char* field;
    const char* button;
    const char* typed;
    std::string shown;
    const char* position;
  };
  const Case cases[] = {
      {"txt_command_h", "cmd_H", "500", "40", "position_actual_H"},
      {"txt_command_h", "cmd_H", "-500", "-40", "position_actual_H"},
      {"txt_command_v", "cmd_V", "75", "60", "position_actual_V"},
      {"txt_command_v", "cmd_V", "-30", "-10", "position_actual_V"},
      {"txt_command_v", "cmd_V", "12", "12", "position_actual_V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    ProfileRig run(Profile());
    run.rig.type(c.field, c.typed);
    run.rig.click(c.button);
    EXPECT_EQ(run.rig.text(c.field), c.shown);
    run.rig.run(5000);
    EXPECT_EQ(run.rig.state(c.position), c.shown);
  }
}

TEST(ProfileMotion, StopRampsDownThenReleasesTheCoilsWhereTheCountSays) {
  ProfileRig run(Profile());
  run.rig.type("txt_command_v", "60");
  run.rig.click("cmd_V");
  run.rig.run(700);  // At full speed by now.
  const int before = std::stoi(run.rig.state("position_actual_V"));
  run.writes();
  run.rig.click("Image_STOP");
  EXPECT_EQ(run.rig.state("energy"), "1");  // Still driving while it slows down.
  run.rig.run(2000);
  const std::vector<std::pair<long long, int>> writes = run.writes();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes.back().second & 0xF0, 0);  // Released at last.
  // Slowing down: each step takes longer than the one before.
  for (std::size_t i = 2; i + 1 < writes.size(); ++i)
    EXPECT_GE(writes[i].first - writes[i - 1].first, writes[i - 1].first - writes[i - 2].first - 2) << i;
  const std::string stood = run.rig.state("position_actual_V");
  EXPECT_GT(std::stoi(stood), before);
  EXPECT_LT(std::stoi(stood), 60);
  EXPECT_EQ(run.rig.state("position_command_V"), stood);
  EXPECT_EQ(run.rig.text("txt_command_v"), stood);
  EXPECT_EQ(run.rig.state("energy"), "0");
}

TEST(ProfileMotion, TheSaverNeverCutsAMove) {
  MountProfile profile = Profile();
  profile.vertical.maximum = 2000;
  profile.vertical.maxSpeed = 18;  // 10 steps a second: 200 steps take 20 s.
  ProfileRig run(profile);
  run.rig.click("cmd_BATT_MANAGER");
  run.rig.type("txt_command_v", "200");
  run.rig.click("cmd_V");
  run.rig.run(15000);  // Far beyond the saver's 5 s.
  EXPECT_EQ(run.rig.state("energy"), "1");
  run.rig.run(15000);
  EXPECT_EQ(run.rig.state("position_actual_V"), "200");
  EXPECT_EQ(run.rig.state("energy"), "0");  // At rest, the saver ran out.
}

TEST(ProfileMotion, LinkedAxesArriveTogether) {
  MountProfile profile = Profile();
  profile.linkedMoves = true;
  ProfileRig run(profile);
  run.rig.type("txt_HB", "40");
  run.rig.type("txt_VB", "8");
  run.writes();
  run.rig.click("cmd_B");
  run.rig.run(5000);
  long long lastHorizontal = 0, lastVertical = 0;
  int previous = -1;
  for (const auto& [time, value] : run.writes()) {
    if (previous >= 0 && (value & 0x0F) != (previous & 0x0F)) lastHorizontal = time;
    if (previous >= 0 && (value & 0xF0) != (previous & 0xF0)) lastVertical = time;
    previous = value;
  }
  EXPECT_EQ(run.rig.state("position_actual_H"), "40");
  EXPECT_EQ(run.rig.state("position_actual_V"), "8");
  EXPECT_NEAR(double(lastHorizontal), double(lastVertical), 0.08 * double(lastHorizontal));
}

}  // namespace

namespace {

TEST(ProfileMotion, ZeroCalcOnOneAxisLetsTheOtherMoveOn) {
  ProfileRig run(Profile());
  run.rig.type("txt_command_v", "40");
  run.rig.click("cmd_V");
  run.rig.run(200);
  run.rig.click("cmd_RESET_H");
  run.rig.run(3000);
  EXPECT_EQ(run.rig.state("position_actual_V"), "40");
  EXPECT_EQ(run.rig.state("position_command_V"), "40");
}

}  // namespace

namespace {

// The steps an engine thread held up for 30 ms could not make are not made
// up in a burst the rotor could not follow: the axis sets off again on its
// ramp, and still arrives.
TEST(ProfileMotion, AHoldUpIsNotMadeUpInABurst) {
  MountProfile profile = Profile();
  profile.horizontal.minimum.reset();
  profile.horizontal.maximum.reset();
  profile.horizontal.maxSpeed = 360;       // 200 full steps a second: 5 ms apart.
  profile.horizontal.acceleration = 3600;  // At full speed after 0.1 s.
  ProfileRig run(profile);
  run.rig.type("txt_command_h", "400");
  run.rig.click("cmd_H");
  run.rig.run(300);
  run.writes();
  // Held up for three steps' time, less than a tick: the clock runs on while
  // no step is made.
  run.time.setMotion([] { return std::optional<std::chrono::microseconds>(); },
                     [](std::chrono::microseconds) {});
  run.rig.run(15);
  run.time.setMotion([&run] { return run.rig.controller.nextMotionStep(); },
                     [&run](std::chrono::microseconds until) { run.rig.access.motionTick(until); });
  run.rig.run(5000);
  const auto writes = run.writes();
  ASSERT_GE(writes.size(), 3U);
  for (std::size_t i = 1; i < writes.size(); ++i)
    EXPECT_GE(writes[i].first - writes[i - 1].first, 5000 - 1) << "step " << i;
  EXPECT_EQ(run.rig.state("position_actual_H"), "400");
}

}  // namespace
