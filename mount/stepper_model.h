#pragma once
// A stepper motor driven only by the bytes written to the port, not by the
// controller's counters: four coils around the stator, the rotor pulled to
// the energized coils' nearest stable position, free while no coil is on.
// So a wrong coil order, a skipped phase, a move cut short or (given the
// writes' times and a profile's simulated motor) a move too fast for the
// motor shows as a difference between the panel's count and the rotor.
//
// Without a profile it is the panel's own motor: 1.8 degrees a full step,
// following every step however fast. With one, its steps and gearing give
// the degrees, its coil order the wiring, and its MotorSimulation how fast
// the rotor can follow (see StepperModel::apply with a time).
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "model/mount_profile.h"

class StepperModel {
 public:
  // The port bits of the coils at electrical 0, 90, 180 and 270 degrees, in
  // that order round the stator (horizontal motor: bits 0, 2, 1, 3).
  explicit StepperModel(std::array<int, 4> coilBits) : coilBits_(coilBits) {}
  // The motor `axis` describes, its lines on the port bits firstBit to
  // firstBit + 3 (0: the low nibble, 4: the high one) in the axis's coil
  // order. Throws std::invalid_argument naming the value to correct when the
  // profile cannot describe a motor (a coil order that is no arrangement of
  // the lines 0-3, no steps, no gearing, a simulation that never follows).
  StepperModel(const AxisProfile& axis, int firstBit);

  // The lines now hold `byte`; the rotor follows every change of the field.
  void apply(std::uint8_t byte);
  // The lines hold `byte` from `time` on (since start, never decreasing).
  // With a profile, the rotor follows the field only as fast as the
  // profile's simulated motor can; see the model in stepper_model.cpp.
  // Use either this or the apply without time on one motor, not both.
  void apply(std::chrono::microseconds time, std::uint8_t byte);
  // Nothing was written until `time`: a rotor left behind by a move too
  // fast for it settles once the field has held still long enough.
  void advance(std::chrono::microseconds time);

  // Rotor position in full steps of the motor shaft from where it started
  // (halves when two neighbouring coils pull it between them).
  double steps() const { return rotor_ / 2.0; }
  // The same at the axis output (after the gearing), in degrees.
  double degrees() const { return steps() * degreesPerStep_; }
  // The rotor position in steps of the profile's drive mode, counted from
  // the drive's first pattern: coil A in wave and half-step drive (half
  // steps in the latter), coils A and B together in full-step drive.
  double driveSteps() const;
  // False while no coil is on: the rotor has no holding torque.
  bool holding() const { return holding_; }
  // Missed or ambiguous steps of the wiring or the patterns: a jump of two
  // phases (the field straight across the rotor), opposite coils on at
  // once, three or four coils on.
  int faults() const { return faults_; }
  // Steps of the field made while the rotor had lost it, because the move
  // was faster than the motor can follow (only with a time and a profile).
  int missedSteps() const { return missed_; }
  // Which coils are on, at electrical 0, 90, 180 and 270 degrees.
  std::array<bool, 4> coils() const { return coils_; }

 private:
  void drive(std::uint8_t byte, std::optional<std::chrono::microseconds> time);
  void followInTime(int halfSteps, std::chrono::microseconds time);
  void pursue(std::chrono::microseconds time, double target);
  void release();

  std::array<int, 4> coilBits_;
  double degreesPerStep_ = 1.8;
  DriveMode drive_ = DriveMode::Wave;
  std::optional<MotorSimulation> simulation_;  // None: the rotor follows every step.
  std::array<bool, 4> coils_{};
  bool holding_ = false;
  bool written_ = false;
  int faults_ = 0;
  int missed_ = 0;
  // In half steps from the start, not wrapped: where the field pulls the
  // rotor (less the whole cycles it has lost) and where the rotor stands.
  // They differ only while the rotor has lost the field.
  long field_ = 0, rotor_ = 0;
  // The rotor in time (with a simulation only), in full steps.
  double position_ = 0;                   // Where it is, between steps too.
  double speed_ = 0;                      // Full steps/s along direction_; on the path, what it has in hand.
  int direction_ = 1;                     // 1 or -1.
  double pathPosition_ = 0;               // The last corner of the field's ideal path...
  std::chrono::microseconds pathTime_{};  // ... and when it was there.
  std::chrono::microseconds stepTime_{};  // When the field last moved.
  bool lost_ = false;                     // It misses every step until the field pauses.
};

// The pan/tilt mount: the horizontal motor on bits 0-3, the vertical on 4-7.
struct MountModel {
  // The panel's own mount.
  MountModel() = default;
  // The mount `profile` describes, each motor in its coil order within its
  // four bits. Throws std::invalid_argument as StepperModel does.
  explicit MountModel(const MountProfile& profile)
      : horizontal(profile.horizontal, 0), vertical(profile.vertical, 4) {}

  StepperModel horizontal{{0, 2, 1, 3}};
  StepperModel vertical{{4, 6, 5, 7}};
  long writes = 0;
  void apply(std::uint8_t byte) {
    ++writes;
    horizontal.apply(byte);
    vertical.apply(byte);
  }
  void apply(std::chrono::microseconds time, std::uint8_t byte) {
    ++writes;
    horizontal.apply(time, byte);
    vertical.apply(time, byte);
  }
  void advance(std::chrono::microseconds time) {
    horizontal.advance(time);
    vertical.advance(time);
  }
  int faults() const { return horizontal.faults() + vertical.faults(); }
  int missedSteps() const { return horizontal.missedSteps() + vertical.missedSteps(); }
};
