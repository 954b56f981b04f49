#pragma once
// A Value Change Dump of the eight data lines D0..D7, with a microsecond
// timescale from program start, as GTKWave and PulseView read it.
#include <chrono>
#include <cstdint>
#include <ostream>

#include "core/platform.h"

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

// Passes every call on, and traces every byte the port accepted.
class TracingPort : public PortLibrary {
 public:
  TracingPort(const Clock& clock, PortLibrary& inner, VcdTrace& trace)
      : clock_(clock), inner_(inner), trace_(trace) {}
  std::int16_t InitializeWinIo() override { return inner_.InitializeWinIo(); }
  void ShutdownWinIo() override { inner_.ShutdownWinIo(); }
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override {
    const std::int16_t result = inner_.SetPortVal(address, value, width);
    if (result != 0) trace_.write(clock_.sinceStart(), static_cast<std::uint8_t>(value & 0xFF));
    return result;
  }

 private:
  const Clock& clock_;
  PortLibrary& inner_;
  VcdTrace& trace_;
};
