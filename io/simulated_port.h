#pragma once
// The simulated port: no hardware; writes succeed while access is open. Can
// be told to fail to open, or to fail its N-th write.
#include <cstdint>

#include "io/port_output.h"

class SimulatedPort : public PortOutput {
 public:
  void failInitialize() { failInitialize_ = true; }
  // The `n`-th write since start (counting from 1) fails.
  void failWriteNumber(long n) { failWrite_ = n; }

  bool open() override;
  void close() override { open_ = false; }
  bool write(std::uint8_t lines) override;

  bool isOpen() const { return open_; }

 private:
  bool failInitialize_ = false;
  long failWrite_ = 0;
  long writes_ = 0;
  bool open_ = false;
};
