#pragma once
// Random operator sessions on the virtual clock, with the controller's
// invariants checked after every port write and every position shown:
// - while energized, the low nibble has exactly one horizontal coil bit and
//   the high nibble one vertical coil bit (or none yet after a de-energize);
// - while de-energized, the port only ever receives 0;
// - the lamps D0..D7 mirror the byte written;
// - a position never moves away from its goal, and never passes the whole
//   step at or below it, where it comes to rest.
#include <cstdint>
#include <string>
#include <vector>

struct RandomSessionReport {
  std::int64_t virtualMilliseconds = 0;
  long actions = 0;
  long portWrites = 0;
  long positionsChecked = 0;
  std::vector<std::string> violations;  // Empty when every invariant held.
};

// Runs `virtualHours` of random clicks, typing (numbers, garbage, long and
// non-ASCII texts, control characters) and waits, with seed `seed`.
RandomSessionReport RunRandomSession(std::uint32_t seed, double virtualHours);
