#pragma once
// Where a PC's parallel port takes the byte for its eight data lines: the I/O
// address of its data register and the bytes one output covers. The two
// parallel-port backends are built with it, and the port record prints it.
#include <cstdint>

struct DataRegister {
  std::int16_t address = 888;  // 0x378, the first parallel port (LPT1).
  std::uint8_t width = 1;      // The eight lines are one byte.
};
