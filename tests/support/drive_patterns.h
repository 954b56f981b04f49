#pragma once
// The bytes a drive mode puts on a motor's four lines, worked out here from
// the coils each pattern energizes (not by the controller), and a motor fed
// timed writes of them.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/mount_profile.h"
#include "mount/stepper_model.h"

namespace drive_patterns {

using std::chrono::microseconds;

// The coils each pattern energizes (0..3: A, B, A', B'), in the order the
// field turns.
inline const std::vector<std::vector<int>>& Patterns(DriveMode drive) {
  static const std::vector<std::vector<int>> wave{{0}, {1}, {2}, {3}};
  static const std::vector<std::vector<int>> full{{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  static const std::vector<std::vector<int>> half{{0}, {0, 1}, {1}, {1, 2}, {2}, {2, 3}, {3}, {3, 0}};
  switch (drive) {
    case DriveMode::Full: return full;
    case DriveMode::Half: return half;
    case DriveMode::Wave: break;
  }
  return wave;
}

// The byte holding pattern `count` (any whole number) of `drive` on a motor
// whose coils A, B, A', B' are on lines `coilOrder` of the nibble at `firstBit`.
inline std::uint8_t PatternByte(DriveMode drive, std::array<int, 4> coilOrder, long count, int firstBit = 0) {
  const auto& patterns = Patterns(drive);
  const long size = static_cast<long>(patterns.size());
  int byte = 0;
  for (int coil : patterns[static_cast<std::size_t>(((count % size) + size) % size)])
    byte |= 1 << (firstBit + coilOrder[static_cast<std::size_t>(coil)]);
  return static_cast<std::uint8_t>(byte);
}

inline const char* DriveName(DriveMode drive) {
  switch (drive) {
    case DriveMode::Full: return "full";
    case DriveMode::Half: return "half";
    case DriveMode::Wave: break;
  }
  return "wave";
}

// Full steps of the motor per pattern.
inline double StepLength(DriveMode drive) { return drive == DriveMode::Half ? 0.5 : 1; }

struct Write {
  microseconds time;
  std::uint8_t byte;
};

// The writes of a move from pattern `from` at rest by `patterns` patterns
// (negative: backwards), the first step at `start`, each next one when a
// rotor accelerating at `acceleration` (full steps/s²) up to `rate` (full
// steps/s) and braking as hard at the end would have made the step before:
// a trapezoid, or a triangle when the move is too short to reach `rate`.
inline std::vector<Write> TrapezoidSteps(DriveMode drive, std::array<int, 4> coilOrder, long from,
                                         long patterns, double acceleration, double rate,
                                         microseconds start) {
  const long direction = patterns < 0 ? -1 : 1;
  const double unit = StepLength(drive);
  const double distance = static_cast<double>(patterns * direction) * unit;
  double ramp = rate * rate / (2 * acceleration);  // Full steps to reach `rate`.
  if (2 * ramp > distance) {
    ramp = distance / 2;
    rate = std::sqrt(acceleration * distance);
  }
  const double end = 2 * rate / acceleration + (distance - 2 * ramp) / rate;
  auto timeAt = [&](double x) {  // Seconds from the start until the rotor is x full steps on.
    if (x <= ramp) return std::sqrt(2 * x / acceleration);
    if (x <= distance - ramp) return rate / acceleration + (x - ramp) / rate;
    return end - std::sqrt(2 * (distance - x) / acceleration);
  };
  std::vector<Write> writes;
  for (long step = 1; step <= patterns * direction; ++step) {
    // The field moves on as the rotor arrives at the pattern before.
    const double seconds = timeAt(static_cast<double>(step - 1) * unit);
    writes.push_back({start + microseconds(std::lround(seconds * 1e6)),
                      PatternByte(drive, coilOrder, from + step * direction)});
  }
  return writes;
}

// The same from pattern 0, the coils switched on at time 0.
inline std::vector<Write> TrapezoidMove(DriveMode drive, std::array<int, 4> coilOrder, long patterns,
                                        double acceleration, double rate,
                                        microseconds start = std::chrono::milliseconds(100)) {
  std::vector<Write> writes{{microseconds(0), PatternByte(drive, coilOrder, 0)}};
  for (const Write& write : TrapezoidSteps(drive, coilOrder, 0, patterns, acceleration, rate, start))
    writes.push_back(write);
  return writes;
}

// A move of `patterns` patterns (negative: backwards) from pattern 0 at one
// step every `interval`, with no ramp.
inline std::vector<Write> SteadyMove(DriveMode drive, std::array<int, 4> coilOrder, long patterns,
                                     microseconds interval,
                                     microseconds start = std::chrono::milliseconds(100)) {
  const long direction = patterns < 0 ? -1 : 1;
  std::vector<Write> writes{{microseconds(0), PatternByte(drive, coilOrder, 0)}};
  for (long step = 1; step <= patterns * direction; ++step)
    writes.push_back({start + (step - 1) * interval, PatternByte(drive, coilOrder, step * direction)});
  return writes;
}

inline void Feed(StepperModel& motor, const std::vector<Write>& writes) {
  for (const Write& write : writes) motor.apply(write.time, write.byte);
}

}  // namespace drive_patterns
