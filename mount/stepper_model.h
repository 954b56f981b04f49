#pragma once
// A stepper motor driven only by the bytes written to the port, not by the
// controller's counters: four coils around the stator, the rotor pulled to
// the energized coil's nearest stable position (1.8 degrees a full step,
// 200 a revolution), free while no coil is on. So a wrong coil order, a
// skipped phase or a move cut short shows as a difference between the
// panel's count and the rotor.
#include <array>
#include <cstdint>

class StepperModel {
 public:
  // The port bits of the coils at electrical 0, 90, 180 and 270 degrees, in
  // that order round the stator (horizontal motor: bits 0, 2, 1, 3).
  explicit StepperModel(std::array<int, 4> coilBits) : coilBits_(coilBits) {}

  // The lines now hold `byte`.
  void apply(std::uint8_t byte);

  // Rotor position in full steps from where it started (halves when two
  // neighbouring coils pull it between them).
  double steps() const { return halfSteps_ / 2.0; }
  double degrees() const { return steps() * 1.8; }
  // False while no coil is on: the rotor has no holding torque.
  bool holding() const { return holding_; }
  // Missed or ambiguous steps: a jump of two phases (the field straight
  // across the rotor), opposite coils on at once, three or four coils on.
  int faults() const { return faults_; }
  // Which coils are on, at electrical 0, 90, 180 and 270 degrees.
  std::array<bool, 4> coils() const { return coils_; }

 private:
  std::array<int, 4> coilBits_;
  std::array<bool, 4> coils_{};
  long halfSteps_ = 0;
  int electrical_ = 0;  // Rotor's electrical position in half steps, 0..7.
  bool holding_ = false;
  bool written_ = false;
  int faults_ = 0;
};

// The pan/tilt mount: the horizontal motor on bits 0-3, the vertical on 4-7.
struct MountModel {
  StepperModel horizontal{{0, 2, 1, 3}};
  StepperModel vertical{{4, 6, 5, 7}};
  long writes = 0;
  void apply(std::uint8_t byte) {
    ++writes;
    horizontal.apply(byte);
    vertical.apply(byte);
  }
  int faults() const { return horizontal.faults() + vertical.faults(); }
};
