#pragma once
// A Value Change Dump of the eight data lines D0..D7, with a microsecond
// timescale from program start, as GTKWave and PulseView read it.
#include <chrono>
#include <cstdint>
#include <ostream>

#include "io/clock.h"

class VcdTrace {
 public:
  // `flushEachWrite`: a window session may end abruptly (a fatal error ends
  // the program at once), so it flushes every change.
  VcdTrace(std::ostream& out, bool flushEachWrite);
  ~VcdTrace();
  // The lines hold `byte` from time `t` on. Times that do not increase are
  // moved 1 us past the previous change, so every byte written shows.
  void write(std::chrono::microseconds t, std::uint8_t byte);

 private:
  std::ostream& out_;
  bool flushEachWrite_;
  std::uint8_t lines_ = 0;
  long long last_ = 0;
};
