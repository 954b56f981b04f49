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
  // Writes the low byte of `value` to the data register at `address` as one
  // `width`-byte output. Bit n drives line n. False when the write failed.
  virtual bool write(std::int16_t address, std::int32_t value, std::uint8_t width) = 0;
};
