#pragma once
// The simulated port: no hardware, the eight data lines held in memory. Can
// be told to fail InitializeWinIo, or the N-th SetPortVal.
#include <cstdint>

#include "core/platform.h"

class SimulatedPort : public PortLibrary {
 public:
  void failInitialize() { failInitialize_ = true; }
  // The `n`-th SetPortVal since start (counting from 1) answers 0.
  void failWriteNumber(long n) { failWrite_ = n; }

  std::int16_t InitializeWinIo() override;
  void ShutdownWinIo() override { open_ = false; }
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override;

  // The byte the data lines hold now (the last successful write).
  std::uint8_t lines() const { return lines_; }
  bool isOpen() const { return open_; }

 private:
  bool failInitialize_ = false;
  long failWrite_ = 0;
  long writes_ = 0;
  bool open_ = false;
  std::uint8_t lines_ = 0;
};
