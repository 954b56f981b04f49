// Good profiles read into the values they say: defaults where a key is left
// out, degrees turned into whole steps of the axis's drive mode, and the
// shared and per-axis simulated motors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "profile/profile_reader.h"
#include "tests/profile/profile_folder.h"

namespace {

// The profile text with only the keys a profile needs. Several cases append sections to it, so
// their expectations differ from the defaults only in what those sections set.
const std::string& kLeast = kLeastProfile;

// One profile text and the edits that turn LeastProfile's expectation into what that text should
// read as. `what` labels the case in SCOPED_TRACE, so a failure names the case that failed.
struct GoodCase {
  const char* what;
  std::string text;
  // Turns what kLeast reads into (defaults everywhere) into what `text` should.
  std::function<void(MountProfile&)> expect;
};

// The expectation every case starts from: a default MountProfile with only the file path, the
// fallback name and the two axis names set. The name "x" matches the stem of the x.toml that the
// loop below writes.
MountProfile LeastProfile(const std::string& file) {
  MountProfile profile;
  profile.name = "x";  // The file's name, when the profile gives none.
  profile.file = file;
  profile.horizontal.name = "horizontal";
  profile.vertical.name = "vertical";
  return profile;
}

TEST(MountProfileGood, ReadsIntoTheValuesItSays) {
  const GoodCase cases[] = {
      {"only the keys needed: every other value its default", kLeast, [](MountProfile&) {}},
      {"the top-level keys and every axis key",
       R"(name = "28BYJ-48 on ULN2003"
linked_moves = true
[horizontal]
name = "pan"
motor_steps = 32
gear_ratio = 64
drive = "half"
coil_order = [0, 1, 2, 3]
inverted = true
min_degrees = -170
max_degrees = 170
max_speed = 50
acceleration = 100
start_speed = 10
backlash = 1.5
[vertical]
name = "tilt"
motor_steps = 32
gear_ratio = 63.68395
drive = "full"
min_steps = -300
max_steps = 1000
max_speed = 45.5
)",
       [](MountProfile& p) {
         // The fields follow the text's keys one for one. Top-level keys land on MountProfile, and
         // each axis table lands on its AxisProfile.
         p.name = "28BYJ-48 on ULN2003";
         p.linkedMoves = true;
         AxisProfile& h = p.horizontal;
         h.name = "pan";
         h.motorStepsPerRevolution = 32;
         h.gearRatio = 64;
         h.drive = DriveMode::Half;
         h.coilOrder = {0, 1, 2, 3};
         h.inverted = true;
         // 4096 half steps a turn: 170 degrees are 1934.2 half steps, rounded inward.
         h.minimum = -1934;
         h.maximum = 1934;
         h.maxSpeed = 50;
         h.acceleration = 100;
         h.startSpeed = 10;
         h.backlash = 1.5;
         AxisProfile& v = p.vertical;
         v.name = "tilt";
         v.motorStepsPerRevolution = 32;
         // The fractional ratio only has to read back as the same double. The vertical limits are
         // given in steps, so the ratio plays no part in them.
         v.gearRatio = 63.68395;
         v.drive = DriveMode::Full;
         v.minimum = -300;  // Steps are taken as they stand.
         v.maximum = 1000;
         v.maxSpeed = 45.5;
       }},
      {"half drive counts half steps, 4096 a turn, each limit rounded inward",
       R"(
[horizontal]
motor_steps = 32
gear_ratio = 64
drive = "half"
min_degrees = -29.95
max_degrees = 89.99
max_speed = 36
[vertical]
motor_steps = 32
gear_ratio = 64
max_degrees = 90
max_speed = 36
)",
       [](MountProfile& p) {
         // Both axis tables give the same motor and gearing, so both expectations take them. Only
         // horizontal picks half drive, so the vertical limit is counted at 2048 steps a turn.
         for (AxisProfile* axis : {&p.horizontal, &p.vertical}) {
           axis->motorStepsPerRevolution = 32;
           axis->gearRatio = 64;
         }
         p.horizontal.drive = DriveMode::Half;
         p.horizontal.minimum = -340;  // -340.8 half steps, rounded toward zero,
         p.horizontal.maximum = 1023;  // and 1023.9 too: never past the angle given.
         p.vertical.maximum = 512;     // The same 90 degrees in wave drive: 2048 steps a turn.
       }},
      {"an angle a whole number of steps away stays that step despite the division's rounding",
       // 23.4 / 1.8 comes to 12.999999999999998 in binary.
       R"(
[horizontal]
motor_steps = 200
min_degrees = -23.4
max_degrees = 23.4
max_speed = 36
[vertical]
motor_steps = 200
max_speed = 36
)",
       [](MountProfile& p) {
         // With 200 steps a turn, each step is 1.8 degrees. Truncating 12.999999999999998 toward
         // zero would give 12, so 13 shows the reader absorbs that float error before rounding
         // inward.
         p.horizontal.minimum = -13;
         p.horizontal.maximum = 13;
       }},
      {"one limit alone, the other left to the step count",
       R"(
[horizontal]
motor_steps = 200
max_speed = 36
[vertical]
motor_steps = 200
min_steps = -50
max_speed = 36
)",
       [](MountProfile& p) { p.vertical.minimum = -50; }},
      {"[simulation] for both axes, [vertical.simulation] overriding one key", kLeast + R"(
[simulation]
pull_out_rate = 600
max_acceleration = 4000
[vertical.simulation]
pull_out_rate = 500
)",
       [](MountProfile& p) {
         // The shared [simulation] sets {pullOutRate, maxAcceleration} for both axes.
         // [vertical.simulation] replaces only pull_out_rate, so vertical keeps the shared 4000
         // instead of falling back to the default.
         p.horizontal.simulation = {600, 4000};
         p.vertical.simulation = {500, 4000};
       }},
      {"an axis's own [simulation] alone, the other keeping the defaults", kLeast + R"(
[horizontal.simulation]
max_acceleration = 100
)",
       [](MountProfile& p) { p.horizontal.simulation.maxAcceleration = 100; }},
      {"inline tables and dotted keys are the same TOML",
       R"(
horizontal = { motor_steps = 200, max_speed = 36, simulation = { pull_out_rate = 700 } }
vertical.motor_steps = 200
vertical.max_speed = 72
vertical.coil_order = [3, 2, 1, 0]
)",
       [](MountProfile& p) {
         // The nested inline `simulation` table reads like a [horizontal.simulation] section, so
         // only pullOutRate changes. Keys equal to what kLeast reads into, such as horizontal's
         // max_speed of 36, need no edit.
         p.horizontal.simulation.pullOutRate = 700;
         p.vertical.maxSpeed = 72;
         p.vertical.coilOrder = {3, 2, 1, 0};
       }},
      {"the ends of each range are allowed",
       R"(
[horizontal]
motor_steps = 4
gear_ratio = 0.01
max_speed = 0.01
start_speed = 0.01
acceleration = 1000000
backlash = 10
min_steps = -32768
max_steps = 32767
[vertical]
motor_steps = 100000
gear_ratio = 10000
max_speed = 100000
backlash = 0
[vertical.simulation]
pull_out_rate = 100000
max_acceleration = 1
)",
       [](MountProfile& p) {
         // Every key sits at one end of its accepted range, and min_steps and max_steps span a
         // signed 16-bit range. Vertical's backlash of 0 needs no edit because it matches the
         // expectation already.
         AxisProfile& h = p.horizontal;
         h.motorStepsPerRevolution = 4;
         h.gearRatio = 0.01;
         h.maxSpeed = 0.01;
         h.startSpeed = 0.01;
         h.acceleration = 1000000;
         h.backlash = 10;
         h.minimum = -32768;
         h.maximum = 32767;
         AxisProfile& v = p.vertical;
         v.motorStepsPerRevolution = 100000;
         v.gearRatio = 10000;
         v.maxSpeed = 100000;
         v.simulation = {100000, 1};
       }},
  };
  // Each case rewrites the same x.toml. The path is therefore the same every time, and the name
  // falls back to "x" wherever the text gives none.
  ProfileFolder folder;
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = folder.write("x.toml", c.text);
    std::string error;
    const auto read = ReadMountProfile(file, error);
    // ASSERT returns from the whole test, so the first good profile that fails to read stops the
    // remaining cases and prints the reader's error.
    ASSERT_TRUE(read) << error;
    MountProfile expected = LeastProfile(file);
    c.expect(expected);
    EXPECT_EQ(read->name, expected.name);
    EXPECT_EQ(read->file, file);
    EXPECT_EQ(read->linkedMoves, expected.linkedMoves);
    // Axes are compared whole, so any field a case's expect leaves alone must still equal what
    // LeastProfile holds.
    EXPECT_EQ(read->horizontal, expected.horizontal);
    EXPECT_EQ(read->vertical, expected.vertical);
  }
}

}  // namespace
