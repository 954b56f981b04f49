/*
 * Converts a phase to a motor's line bits per drive mode, mapping each coil through the profile's
 * coilOrder.
 */
#include "control/coil_patterns.h"

std::uint8_t CoilPattern(const AxisProfile& axis, int phase) {
  const int phases = PhasesOf(axis.drive);
  // Negative phases wrap as well: -1 with 4 phases becomes 3.
  phase = ((phase % phases) + phases) % phases;
  auto line = [&axis](int coil) { return std::uint8_t(1U << axis.coilOrder[std::size_t(coil % 4)]); };
  switch (axis.drive) {
    case DriveMode::Wave: return line(phase);
    case DriveMode::Full: return std::uint8_t(line(phase) | line(phase + 1));
    case DriveMode::Half:
      // Even phases one coil, odd phases that coil and the next.
      return phase % 2 == 0 ? line(phase / 2) : std::uint8_t(line(phase / 2) | line(phase / 2 + 1));
  }
  return 0;
}
