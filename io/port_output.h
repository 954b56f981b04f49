#pragma once
// The eight output lines the controller writes, whatever carries them: a
// parallel port, a GPIO header, a USB bit-bang board, a microcontroller.
// Every backend answers failures with false and says on its diagnostics
// stream what failed and what the operator can do about it.
#include <cstdint>

class PortOutput {
 public:
  virtual ~PortOutput() = default;
  // Opens access to the lines. False when it cannot.
  virtual bool open() = 0;
  // Releases access. Must do no harm when access is not open.
  virtual void close() = 0;
  // Sets the eight lines at once: bit n drives line n. False when the write
  // failed.
  virtual bool write(std::uint8_t lines) = 0;
};
