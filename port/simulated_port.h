#pragma once
// The simulated port: no hardware; writes succeed while access is open. Can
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

  bool isOpen() const { return open_; }

 private:
  bool failInitialize_ = false;
  long failWrite_ = 0;
  long writes_ = 0;
  bool open_ = false;
};
