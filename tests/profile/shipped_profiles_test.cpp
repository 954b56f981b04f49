// The profiles in profiles/: each reads, classic.toml moves the motors
// exactly as the panel does without a profile, and the others say what their
// comments and docs/mount-profile.md promise.
#include <gtest/gtest.h>

#include <string>

#include "profile/profile_reader.h"
#include "tests/profile/profile_folder.h"

namespace {

MountProfile Shipped(const std::string& name) {
  const std::string path = std::string(STEPPER_SOURCE_DIR) + "/profiles/" + name;
  std::string error;
  const auto profile = ReadMountProfile(path, error);
  EXPECT_TRUE(profile) << error;
  return profile.value_or(MountProfile{});
}

TEST(MountProfileShipped, ClassicMovesLikeThePanelItself) {
  const MountProfile classic = Shipped("classic.toml");
  EXPECT_TRUE(MovesLikeThePanelItself(classic));
  EXPECT_EQ(classic.name, "classic");
  EXPECT_EQ(classic.horizontal.simulation, MotorSimulation{});
  EXPECT_EQ(classic.vertical.simulation, MotorSimulation{});
}

TEST(MountProfileShipped, TheGeared28Byj48HalfSteps4096ATurnWithinItsLimits) {
  const MountProfile geared = Shipped("28byj-48.toml");
  EXPECT_FALSE(MovesLikeThePanelItself(geared));
  EXPECT_TRUE(geared.linkedMoves);
  for (const AxisProfile* axis : {&geared.horizontal, &geared.vertical}) {
    SCOPED_TRACE(axis->name);
    EXPECT_EQ(axis->drive, DriveMode::Half);
    EXPECT_EQ(axis->stepsPerRevolution(), 4096);
    EXPECT_EQ(axis->coilOrder, (std::array<int, 4>{0, 2, 1, 3}));  // Wired as docs/hardware.md draws it.
    EXPECT_EQ(axis->backlash, 1);
    // Between 500 and 700 half steps a second at the top, reached by a ramp.
    EXPECT_GE(axis->stepsOf(axis->maxSpeed), 500);
    EXPECT_LE(axis->stepsOf(axis->maxSpeed), 700);
    EXPECT_GT(axis->acceleration, 0);
    // Full speed within what the simulated motor follows.
    EXPECT_LT(axis->stepsOf(axis->maxSpeed) / 2, axis->simulation.pullOutRate);
  }
  EXPECT_EQ(geared.horizontal.name, "pan");
  EXPECT_EQ(geared.horizontal.minimum, -1934);  // -170 degrees, rounded inward.
  EXPECT_EQ(geared.horizontal.maximum, 1934);
  EXPECT_EQ(geared.horizontal.simulation, (MotorSimulation{600, 4000}));
  EXPECT_EQ(geared.vertical.name, "tilt");
  EXPECT_EQ(geared.vertical.minimum, -341);  // -30 degrees.
  EXPECT_EQ(geared.vertical.maximum, 1024);  // 90 degrees: a quarter turn.
  EXPECT_EQ(geared.vertical.simulation, (MotorSimulation{500, 4000}));
}

TEST(MountProfileShipped, TheUnipolarMotorFullStepsFasterThanThePanel) {
  const MountProfile unipolar = Shipped("unipolar-1.8deg.toml");
  for (const AxisProfile* axis : {&unipolar.horizontal, &unipolar.vertical}) {
    SCOPED_TRACE(axis->name);
    EXPECT_EQ(axis->drive, DriveMode::Full);
    EXPECT_EQ(axis->stepsPerRevolution(), 200);
    EXPECT_GT(axis->maxSpeed, ClassicProfile().horizontal.maxSpeed);
    EXPECT_LE(axis->startSpeed, axis->maxSpeed);
    EXPECT_LT(axis->stepsOf(axis->maxSpeed), axis->simulation.pullOutRate);
  }
  EXPECT_EQ(unipolar.horizontal.minimum, -100);  // Half a turn either way.
  EXPECT_EQ(unipolar.horizontal.maximum, 100);
  EXPECT_EQ(unipolar.vertical.minimum, -25);
  EXPECT_EQ(unipolar.vertical.maximum, 50);
}

}  // namespace
