// The simulated motor in time: a profile's pull-out rate and acceleration
// decide which steps of the field the rotor can follow.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "model/mount_profile.h"
#include "mount/stepper_model.h"
#include "tests/support/drive_patterns.h"

namespace {
using drive_patterns::DriveName;
using drive_patterns::Feed;
using drive_patterns::SteadyMove;
using drive_patterns::TrapezoidMove;
using drive_patterns::Write;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::array<int, 4> kPanelOrder{0, 2, 1, 3};
constexpr std::array<DriveMode, 3> kDrives{DriveMode::Wave, DriveMode::Full, DriveMode::Half};
// The default simulated motor: pull-out at 1000 full steps/s, 20000 /s².
constexpr double kPullOut = 1000, kAcceleration = 20000;

AxisProfile Axis(DriveMode drive) {
  AxisProfile axis;
  axis.name = "pan";
  axis.drive = drive;
  axis.simulation = {kPullOut, kAcceleration};
  return axis;
}

// A motor of `drive` fed `writes`, then left holding for a second.
StepperModel Hold(DriveMode drive, const std::vector<Write>& writes) {
  StepperModel motor(Axis(drive), 0);
  Feed(motor, writes);
  motor.advance(writes.back().time + std::chrono::seconds(1));
  return motor;
}

// Patterns of `drive` in one turn of the field: 4 full steps.
double Cycle(DriveMode drive) { return drive == DriveMode::Half ? 8 : 4; }

// A move from rest by `patterns` patterns (none: 400 full steps' worth): a
// trapezoid at `acceleration` up to `rate`, or, without acceleration, every
// step at `rate` from the first; each write `shake` early or late in turn.
struct Move {
  const char* name;
  double acceleration;  // Full steps/s²; 0: none.
  double rate;          // Full steps/s.
  long patterns = 0;
  microseconds shake{};
};

std::vector<Write> WritesOf(const Move& move, DriveMode drive) {
  const double unit = drive_patterns::StepLength(drive);
  const long patterns = move.patterns > 0 ? move.patterns : std::lround(400 / unit);
  std::vector<Write> writes =
      move.acceleration > 0
          ? TrapezoidMove(drive, kPanelOrder, patterns, move.acceleration, move.rate)
          : SteadyMove(drive, kPanelOrder, patterns, microseconds(std::lround(1e6 * unit / move.rate)));
  for (std::size_t i = 1; i < writes.size(); ++i) writes[i].time += i % 2 ? move.shake : -move.shake;
  return writes;
}

std::string NameOf(const Move& move, DriveMode drive) {
  return std::string(move.name) + ", " + DriveName(drive) + " drive";
}
}  // namespace

TEST(StepperTiming, AMoveWithinTheLimitsArrivesExactly) {
  const Move moves[] = {
      {"a trapezoid at 0.8 of both limits", 0.8 * kAcceleration, 0.8 * kPullOut},
      {"a trapezoid right at both limits", kAcceleration, kPullOut},
      {"the same at 0.8, each write 100 us early or late", 0.8 * kAcceleration, 0.8 * kPullOut, 0,
       microseconds(100)},
      {"a triangle too short to reach full speed", 0.8 * kAcceleration, 0.8 * kPullOut, 12},
      {"the panel's own 20 steps a second, no ramp", 0, 20},
      {"starting at once at 150 full steps a second", 0, 150},
  };
  for (DriveMode drive : kDrives) {
    for (const Move& move : moves) {
      const std::vector<Write> writes = WritesOf(move, drive);
      const StepperModel motor = Hold(drive, writes);
      EXPECT_EQ(motor.driveSteps(), static_cast<double>(writes.size() - 1)) << NameOf(move, drive);
      EXPECT_EQ(motor.missedSteps(), 0) << NameOf(move, drive);
      EXPECT_EQ(motor.faults(), 0) << NameOf(move, drive);
    }
  }
}

TEST(StepperTiming, AMoveTooFastMissesStepsAndEndsWholeCyclesShort) {
  const Move moves[] = {
      {"cruising at 1.5 times the pull-out rate", 0.8 * kAcceleration, 1.5 * kPullOut},
      {"cruising at 1.05 times the pull-out rate", 0.8 * kAcceleration, 1.05 * kPullOut},
      {"accelerating at twice the limit", 2 * kAcceleration, 0.8 * kPullOut},
      {"accelerating at three times the limit", 3 * kAcceleration, 0.8 * kPullOut},
      {"starting at once at 0.8 of the pull-out rate", 0, 0.8 * kPullOut},
  };
  for (DriveMode drive : kDrives) {
    for (const Move& move : moves) {
      const std::vector<Write> writes = WritesOf(move, drive);
      const StepperModel motor = Hold(drive, writes);
      EXPECT_GT(motor.missedSteps(), 0) << NameOf(move, drive);
      EXPECT_EQ(motor.faults(), 0) << NameOf(move, drive);
      const double shortBy = static_cast<double>(writes.size() - 1) - motor.driveSteps();
      EXPECT_GE(shortBy, Cycle(drive)) << NameOf(move, drive);
      EXPECT_EQ(std::fmod(shortBy, Cycle(drive)), 0) << NameOf(move, drive) << ": short by " << shortBy;
      // The same writes end the same way.
      const StepperModel again = Hold(drive, writes);
      EXPECT_EQ(again.driveSteps(), motor.driveSteps()) << NameOf(move, drive);
      EXPECT_EQ(again.missedSteps(), motor.missedSteps()) << NameOf(move, drive);
    }
  }
}

// A step every 0.5 ms from rest (2000 full steps a second, patterns of
// half-step drive every 0.25 ms). The rotor starts at 200 full steps/s and
// gains 20000 /s²; the field is two steps ahead after 1 ms (the third full
// step), the rotor then 0.21 steps on: it has lost the field, and misses
// every step from there. Left holding, it settles to the field's nearest
// stable position: forwards when that is less than two steps ahead.
TEST(StepperTiming, ALostRotorSettlesToTheFieldsNearestPosition) {
  const struct {
    DriveMode drive;
    int patterns;
    double steps;  // Where the rotor ends, in full steps.
    int missed;
  } cases[] = {
      {DriveMode::Wave, 2, 2, 0},     // Too short to lose the field.
      {DriveMode::Wave, 3, -1, 1},    // 2.79 ahead: back 1.21, a cycle short.
      {DriveMode::Wave, 8, 0, 6},     // 7.79 ahead: back 0.21, two cycles short.
      {DriveMode::Wave, 9, 1, 7},     // 8.79 ahead: on 0.79, two cycles short.
      {DriveMode::Wave, 10, 2, 8},    // 9.79 ahead: on 1.79, two cycles short.
      {DriveMode::Wave, -10, -2, 8},  // The same backwards.
      {DriveMode::Full, 10, 2.5, 8},  // As wave drive, half a step on.
      {DriveMode::Half, 4, 2, 0},     // Two steps: too short to lose the field.
      {DriveMode::Half, 7, -0.5, 3},  // 3.29 ahead: back 0.71, a cycle short.
      {DriveMode::Half, 18, 1, 14},   // 8.79 ahead: on 0.79, two cycles short.
  };
  for (const auto& c : cases) {
    const std::string name =
        std::string(DriveName(c.drive)) + " drive, " + std::to_string(c.patterns) + " patterns";
    const auto interval = microseconds(std::lround(500 * drive_patterns::StepLength(c.drive)));
    const std::vector<Write> writes = SteadyMove(c.drive, kPanelOrder, c.patterns, interval);
    StepperModel motor(Axis(c.drive), 0);
    Feed(motor, writes);
    // Lost, it shows where it stopped; kept, where the field pulls.
    const double before = c.missed > 0 ? (c.drive == DriveMode::Full ? 0.5 : 0) : c.steps;
    EXPECT_EQ(motor.steps(), before) << name;
    // It needs the field still for a step's time from rest: sqrt(2 / 20000) s.
    motor.advance(writes.back().time + milliseconds(9));
    EXPECT_EQ(motor.steps(), before) << name << ": settled too soon";
    motor.advance(writes.back().time + milliseconds(11));
    EXPECT_EQ(motor.steps(), c.steps) << name;
    EXPECT_EQ(motor.missedSteps(), c.missed) << name;
    EXPECT_EQ(motor.faults(), 0) << name;
  }
}

TEST(StepperTiming, TurningBackAtSpeedMissesButStoppingFirstDoesNot) {
  using drive_patterns::PatternByte;
  using drive_patterns::TrapezoidSteps;
  // Out to pattern 60 and cruising at 800 full steps/s, within the limits.
  std::vector<Write> abrupt = TrapezoidMove(DriveMode::Wave, kPanelOrder, 400, 0.8 * kAcceleration, 800);
  abrupt.resize(61);
  const microseconds interval = abrupt[60].time - abrupt[59].time;
  // Straight back at the same rate: the rotor has to stop and start again.
  for (long count = 59; count >= 40; --count)
    abrupt.push_back({abrupt.back().time + interval, PatternByte(DriveMode::Wave, kPanelOrder, count)});
  const StepperModel turned = Hold(DriveMode::Wave, abrupt);
  EXPECT_GT(turned.missedSteps(), 0);
  EXPECT_NE(turned.steps(), 40);

  // Ramped down to a stop at 60, and after a pause ramped back to 40.
  std::vector<Write> stopped = TrapezoidMove(DriveMode::Wave, kPanelOrder, 60, 0.8 * kAcceleration, 800);
  for (const Write& back : TrapezoidSteps(DriveMode::Wave, kPanelOrder, 60, -20, 0.8 * kAcceleration, 800,
                                          stopped.back().time + milliseconds(100)))
    stopped.push_back(back);
  const StepperModel returned = Hold(DriveMode::Wave, stopped);
  EXPECT_EQ(returned.steps(), 40);
  EXPECT_EQ(returned.missedSteps(), 0);
}

TEST(StepperTiming, ThePanelsOwnMotorFollowsEveryStepHoweverFast) {
  StepperModel motor({0, 2, 1, 3});
  Feed(motor, SteadyMove(DriveMode::Wave, kPanelOrder, 40, microseconds(1)));
  motor.advance(std::chrono::seconds(1));
  EXPECT_EQ(motor.steps(), 40);
  EXPECT_EQ(motor.missedSteps(), 0);
}
