// The simulated motors, driven only by the bytes on the port.
#include "mount/stepper_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/drive_patterns.h"

// With coil order {0, 2, 1, 3}, coils A, B, A', B' sit on bits 0, 2, 1, 3, so bytes 1, 4, 2, 8 are
// phases 0 to 3. A move to the next phase counts one step up, and a move to the previous phase one
// step down. In "steps up", 1→4→2→8→1 makes four forward steps and the count ends at 4, not 0, so
// the count does not wrap with the phases.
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
  // A fresh motor for each case keeps steps and faults from one case out of the next.
  for (const auto& c : cases) {
    StepperModel motor({0, 2, 1, 3});
    for (int byte : c.bytes) motor.apply(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(motor.steps(), c.steps) << c.name;
    EXPECT_EQ(motor.faults(), c.faults) << c.name;
    EXPECT_EQ(motor.holding(), c.holding) << c.name;
  }
}

// The low nibble drives the horizontal motor and the high nibble the vertical one. 1, 4, 2, 2 is
// two steps up, and the repeated 2 moves nothing. 16, 64, 32, 32 is likewise two vertical steps.
// 3.6 degrees for two steps is 1.8 a step on the default vertical motor, and writes counts every
// apply, the repeat included.
TEST(StepperModel, TheMountSplitsTheByte) {
  MountModel mount;
  for (int byte : {1 | 16, 4 | 64, 2 | 32, 2 | 32}) mount.apply(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(mount.horizontal.steps(), 2);
  EXPECT_EQ(mount.vertical.steps(), 2);
  EXPECT_DOUBLE_EQ(mount.vertical.degrees(), 3.6);
  EXPECT_EQ(mount.writes, 4);
  EXPECT_EQ(mount.faults(), 0);
}

namespace {
using drive_patterns::DriveName;
using drive_patterns::PatternByte;
using std::chrono::milliseconds;

constexpr std::array<DriveMode, 3> kDrives{DriveMode::Wave, DriveMode::Full, DriveMode::Half};
// A 48-step motor behind 2.5:1 gearing: 3 degrees of the axis a full step.
AxisProfile GearedAxis(DriveMode drive, std::array<int, 4> coilOrder) {
  // 48 motor steps × 2.5 gives 120 full steps per turn of the axis, and 360 / 120 gives the 3
  // degrees.
  AxisProfile axis;
  axis.name = "pan";
  axis.motorStepsPerRevolution = 48;
  axis.gearRatio = 2.5;
  axis.drive = drive;
  axis.coilOrder = coilOrder;
  return axis;
}

// Where pattern `count` of `drive` holds the rotor, in full steps from coil
// A: full-step drive sits between two coils, half a step on.
double RotorAt(DriveMode drive, long count) {
  // For count 3, full drive gives 3.5, half drive gives 1.5 and wave drive gives 3.
  switch (drive) {
    case DriveMode::Full: return static_cast<double>(count) + 0.5;
    case DriveMode::Half: return static_cast<double>(count) / 2;
    case DriveMode::Wave: break;
  }
  return static_cast<double>(count);
}

// The counts of a move out and back past the start: 0 .. 13 .. -6.
std::vector<long> OutAndBack() {
  // The turn at 13 checks that a reversal mid-move is followed. Going below 0 feeds negative
  // counts, which PatternByte wraps into the pattern table.
  std::vector<long> counts;
  for (long count = 0; count <= 13; ++count) counts.push_back(count);
  for (long count = 12; count >= -6; --count) counts.push_back(count);
  return counts;
}
}  // namespace

// Three drive modes × three coil orders × two nibbles give 18 motors, each driven out and back.
// The other nibble always carries all four of its coils.
TEST(StepperModelProfile, EveryDriveModeAndCoilOrderFollowsItsPatterns) {
  const std::array<int, 4> orders[] = {{0, 2, 1, 3}, {0, 1, 2, 3}, {3, 1, 0, 2}};
  for (DriveMode drive : kDrives) {
    for (const auto& order : orders) {
      for (int firstBit : {0, 4}) {
        SCOPED_TRACE(std::string(DriveName(drive)) + " drive, coil order " + std::to_string(order[0]) +
                     std::to_string(order[1]) + std::to_string(order[2]) + std::to_string(order[3]) +
                     ", bits from " + std::to_string(firstBit));
        StepperModel motor(GearedAxis(drive, order), firstBit);
        const int otherMotor = firstBit == 0 ? 0xF0 : 0x0F;  // All its coils on: a fault, were they read.
        // Each write comes 50 ms after the one before, 20 patterns a second; with this spacing the
        // test expects no missed steps.
        std::chrono::microseconds time{};
        for (long count : OutAndBack()) {
          motor.apply(time += milliseconds(50), PatternByte(drive, order, count, firstBit) | otherMotor);
          // ASSERT ends the whole test at the first wrong pattern, so one bad combination does not
          // flood the log.
          ASSERT_EQ(motor.steps(), RotorAt(drive, count)) << "at pattern " << count;
          // driveSteps counts patterns while steps counts full steps of the rotor: at half-step
          // count 7, driveSteps is 7 and steps is 3.5.
          ASSERT_EQ(motor.driveSteps(), count);
          ASSERT_DOUBLE_EQ(motor.degrees(), RotorAt(drive, count) * 3);
        }
        EXPECT_EQ(motor.faults(), 0);
        EXPECT_EQ(motor.missedSteps(), 0);
        EXPECT_TRUE(motor.holding());
      }
    }
  }
}

TEST(StepperModelProfile, AWrongCoilOrderFaultsOrTurnsBackwards) {
  const struct {
    const char* name;
    std::array<int, 4> wired, drivenAs;
    DriveMode drive;
    bool faults;  // Otherwise it turns the wrong way.
  } cases[] = {
      {"the panel's order on a motor wired in sequence", {0, 1, 2, 3}, {0, 2, 1, 3}, DriveMode::Wave, true},
      {"the same in full-step drive", {0, 1, 2, 3}, {0, 2, 1, 3}, DriveMode::Full, true},
      {"the same in half-step drive", {0, 1, 2, 3}, {0, 2, 1, 3}, DriveMode::Half, true},
      {"coils A and B swapped", {1, 0, 2, 3}, {0, 1, 2, 3}, DriveMode::Wave, true},
      {"the order reversed, wave", {0, 3, 2, 1}, {0, 1, 2, 3}, DriveMode::Wave, false},
      {"the order reversed, full", {0, 3, 2, 1}, {0, 1, 2, 3}, DriveMode::Full, false},
      {"the order reversed, half", {0, 3, 2, 1}, {0, 1, 2, 3}, DriveMode::Half, false},
  };
  for (const auto& c : cases) {
    StepperModel motor(GearedAxis(c.drive, c.wired), 0);
    std::chrono::microseconds time{};
    for (long count = 0; count <= 9; ++count)
      motor.apply(time += milliseconds(50), PatternByte(c.drive, c.drivenAs, count));
    if (c.faults) {
      EXPECT_GT(motor.faults(), 0) << c.name;
    } else {
      EXPECT_EQ(motor.faults(), 0) << c.name;
      EXPECT_LT(motor.driveSteps(), 0) << c.name;
    }
  }
}

// Three motors get the same counts in turn: wave drive sits at the count, full drive half a step
// on, and half-step pattern 2c matches wave c while 2c + 1 matches full c.
TEST(StepperModelProfile, FullStepsSitHalfwayBetweenWaveStepsAndHalfStepsVisitBoth) {
  const std::array<int, 4> order{0, 2, 1, 3};
  StepperModel wave(GearedAxis(DriveMode::Wave, order), 0), full(GearedAxis(DriveMode::Full, order), 0),
      half(GearedAxis(DriveMode::Half, order), 0);
  for (long count : OutAndBack()) {
    wave.apply(PatternByte(DriveMode::Wave, order, count));
    full.apply(PatternByte(DriveMode::Full, order, count));
    ASSERT_EQ(full.steps() - wave.steps(), 0.5) << "at pattern " << count;
    half.apply(PatternByte(DriveMode::Half, order, 2 * count));
    ASSERT_EQ(half.steps(), wave.steps()) << "at half-step pattern " << 2 * count;
    half.apply(PatternByte(DriveMode::Half, order, 2 * count + 1));
    ASSERT_EQ(half.steps(), full.steps()) << "at half-step pattern " << 2 * count + 1;
  }
  EXPECT_EQ(wave.faults() + full.faults() + half.faults(), 0);
}

TEST(StepperModelProfile, TheMountWiresEachAxisInItsOwnNibble) {
  MountProfile profile;
  profile.horizontal = GearedAxis(DriveMode::Wave, {0, 1, 2, 3});
  profile.vertical = GearedAxis(DriveMode::Half, {3, 2, 0, 1});
  profile.vertical.name = "tilt";
  profile.vertical.motorStepsPerRevolution = 200;
  profile.vertical.gearRatio = 1;
  MountModel mount(profile);
  std::chrono::microseconds time{};
  for (long count = 0; count <= 7; ++count)
    mount.apply(time += milliseconds(50),
                PatternByte(DriveMode::Wave, profile.horizontal.coilOrder, count) |
                    PatternByte(DriveMode::Half, profile.vertical.coilOrder, -count, 4));
  EXPECT_EQ(mount.horizontal.steps(), 7);
  EXPECT_DOUBLE_EQ(mount.horizontal.degrees(), 21);
  EXPECT_EQ(mount.vertical.driveSteps(), -7);
  EXPECT_DOUBLE_EQ(mount.vertical.degrees(), -6.3);
  EXPECT_EQ(mount.faults(), 0);
  EXPECT_EQ(mount.missedSteps(), 0);
  EXPECT_EQ(mount.writes, 8);
}

// Each case spoils one field of a valid profile. The constructor must throw invalid_argument whose
// text names the axis in quotes and the field at fault.
TEST(StepperModelProfile, AProfileThatDescribesNoMotorIsRefusedByName) {
  const struct {
    const char* name;
    void (*spoil)(AxisProfile&);
    const char* says;
  } cases[] = {
      {"a line twice",
       [](AxisProfile& a) {
         a.coilOrder = {0, 0, 1, 3};
       },
       "coil order"},
      {"a fifth line",
       [](AxisProfile& a) {
         a.coilOrder = {0, 1, 2, 4};
       },
       "coil order"},
      {"no steps", [](AxisProfile& a) { a.motorStepsPerRevolution = 0; }, "steps per revolution"},
      {"no gearing", [](AxisProfile& a) { a.gearRatio = 0; }, "gear ratio"},
      {"gearing not a number", [](AxisProfile& a) { a.gearRatio = std::nan(""); }, "gear ratio"},
      {"a motor that never follows", [](AxisProfile& a) { a.simulation.pullOutRate = 0; }, "pull-out rate"},
  };
  for (const auto& c : cases) {
    AxisProfile axis = GearedAxis(DriveMode::Wave, {0, 2, 1, 3});
    c.spoil(axis);
    try {
      StepperModel motor(axis, 0);
      // This is reached only when the constructor accepted the spoiled profile.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("\"pan\" axis")) << c.name;
      EXPECT_THAT(e.what(), testing::HasSubstr(c.says)) << c.name;
    }
  }
}
