// The simulated motors, driven only by the bytes on the port.
#include "mount/stepper_model.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StepperModel, FollowsTheBytesWritten) {
  const struct {
    const char* name;
    std::vector<int> bytes;  // Low nibble: the horizontal motor (bits 0, 2, 1, 3 round the stator).
    double steps;
    int faults;
    bool holding;
  } cases[] = {
      {"steps up", {1, 4, 2, 8, 1}, 4, 0, true},
      {"steps down", {1, 8, 2, 4}, -3, 0, true},
      {"across phase 0, both ways", {4, 1, 8, 1, 4}, 1, 0, true},
      {"holds while de-energized", {4, 2, 0}, 2, 0, false},
      {"after de-energize, resumes from where it stood", {4, 2, 0, 8}, 3, 0, true},
      {"opposite coils at once", {1, 1 | 2}, 0, 1, true},
      {"a skipped phase (a jump of two)", {1, 2}, 0, 1, true},
      {"two neighbouring coils: a half step", {1, 1 | 4}, 0.5, 0, true},
      {"phases 3 and 0 are neighbours", {1, 8 | 1}, -0.5, 0, true},
      {"three coils", {1, 1 | 4 | 2}, 0, 1, true},
      {"the other motor's bits change nothing", {1, 1 | 16, 1 | 64}, 0, 0, true},
  };
  for (const auto& c : cases) {
    StepperModel motor({0, 2, 1, 3});
    for (int byte : c.bytes) motor.apply(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(motor.steps(), c.steps) << c.name;
    EXPECT_EQ(motor.faults(), c.faults) << c.name;
    EXPECT_EQ(motor.holding(), c.holding) << c.name;
  }
}

TEST(StepperModel, TheMountSplitsTheByte) {
  MountModel mount;
  for (int byte : {1 | 16, 4 | 64, 2 | 32, 2 | 32}) mount.apply(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(mount.horizontal.steps(), 2);
  EXPECT_EQ(mount.vertical.steps(), 2);
  EXPECT_DOUBLE_EQ(mount.vertical.degrees(), 3.6);
  EXPECT_EQ(mount.writes, 4);
  EXPECT_EQ(mount.faults(), 0);
}
