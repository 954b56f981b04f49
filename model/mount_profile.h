#pragma once
// What a mount profile (--mount FILE) says about the motors a user owns:
// per axis its steps, gearing, drive mode, wiring, limits and motion; for
// the simulated mount, how much the motor can follow. Plain values: the
// profile reader fills them, the controller, the simulated mount and the
// front-ends read them. Positions and limits are counted in steps of the
// axis's drive mode (half steps in half-step drive).
#include <array>
#include <cmath>
#include <optional>
#include <string>

enum class DriveMode {
  Wave,  // One coil at a time, 4 patterns: the panel's own drive.
  Full,  // Two neighbouring coils at a time, 4 patterns: about 1.4x the torque.
  Half,  // One and two coils alternately, 8 patterns: twice the resolution.
};

// How fast the simulated motor can follow (the [simulation] keys).
struct MotorSimulation {
  // Above this rate, in full steps a second, the rotor falls behind the
  // field and loses steps.
  double pullOutRate = 1000;
  // The rotor's inertia as the most a step rate may rise in a second
  // (full steps/s²) before the rotor slips.
  double maxAcceleration = 20000;
  friend bool operator==(const MotorSimulation&, const MotorSimulation&) = default;
};

struct AxisProfile {
  std::string name;                   // "pan", "tilt": for captions and the API.
  int motorStepsPerRevolution = 200;  // Full steps of the motor shaft.
  double gearRatio = 1;               // Motor turns per turn of the axis.
  DriveMode drive = DriveMode::Wave;
  // The line (0-3 of this motor's four) of each coil, in the order the
  // field turns: coil A, B, A', B'. The panel's own wiring is 0, 2, 1, 3.
  std::array<int, 4> coilOrder{0, 2, 1, 3};
  bool inverted = false;  // Positive steps turn the field the other way.
  // Travel limits in steps; none: only the 16-bit count limits it.
  std::optional<double> minimum, maximum;
  double maxSpeed = 36;     // Degrees per second.
  double acceleration = 0;  // Degrees per second²; 0: no ramp (every step at maxSpeed).
  double startSpeed = 0;    // Degrees per second the ramp starts from (0: from rest).
  double backlash = 0;      // Degrees taken up, uncounted, at each reversal.
  MotorSimulation simulation;

  // Steps of the drive mode per turn of the axis.
  double stepsPerRevolution() const {
    return motorStepsPerRevolution * gearRatio * (drive == DriveMode::Half ? 2 : 1);
  }
  double degreesPerStep() const { return 360.0 / stepsPerRevolution(); }
  double stepsOf(double degrees) const { return degrees / degreesPerStep(); }
  double degreesOf(double steps) const { return steps * degreesPerStep(); }
  friend bool operator==(const AxisProfile&, const AxisProfile&) = default;
};

struct MountProfile {
  std::string name;  // "28BYJ-48 on ULN2003"
  std::string file;  // Where it was read from, for messages.
  // Both axes of a two-axis move arrive together: the shorter move is
  // slowed to the longer one's time.
  bool linkedMoves = false;
  AxisProfile horizontal, vertical;
};

// The panel's own motors and motion: 1.8-degree motors in wave drive, one
// step per 50 ms tick (36 degrees a second, no ramp), the horizontal axis
// within -25..+25 steps, the vertical one limited only by its count.
inline MountProfile ClassicProfile() {
  MountProfile classic;
  classic.name = "classic";
  classic.horizontal.name = "horizontal";
  classic.vertical.name = "vertical";
  classic.horizontal.minimum = -25;
  classic.horizontal.maximum = 25;
  return classic;
}

// True when `profile` moves the motors exactly as the panel does without
// one (names and the file aside): the panel then runs as it always has.
inline bool MovesLikeThePanelItself(const MountProfile& profile) {
  const MountProfile classic = ClassicProfile();
  auto same = [](AxisProfile a, const AxisProfile& b) {
    a.name = b.name;
    a.simulation = b.simulation;  // The simulated motor's limits change nothing the panel does.
    return a == b;
  };
  return profile.linkedMoves == classic.linkedMoves && same(profile.horizontal, classic.horizontal) &&
         same(profile.vertical, classic.vertical);
}
