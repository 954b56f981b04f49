#pragma once
// A stand-in for libgpiod, linked into the tests instead of -lgpiod: the GPIO
// backend compiles unchanged against <gpiod.h>, and its calls land here. It
// keeps the chips the test sets up, records what the backend asked for and
// can make any call fail with a chosen errno.
#include <map>
#include <string>
#include <vector>

namespace fake_gpiod {

struct Line {
  bool used = false;     // Held by someone else (another program or a kernel driver).
  std::string consumer;  // Empty: the holder gave no name.
};

struct Chip {
  std::string name;   // "gpiochip0": what open_by_name finds, after /dev/.
  std::string label;  // "pinctrl-bcm2711": what open_by_label finds.
  unsigned lineCount = 54;
  std::map<unsigned, Line> lines;  // Lines not listed are free.
};

struct State {
  // Set up by the test.
  std::vector<Chip> chips;
  std::map<std::string, int> failures;  // libgpiod function name -> errno it fails with.

  // Recorded.
  std::vector<std::string> calls;               // "gpiod_chip_open_by_label pinctrl-rp1", ...
  std::string requestedChip;                    // Name of the chip the lines were requested on.
  std::vector<unsigned> requestedLines;         // Offsets, in bulk order.
  std::string consumer;                         // As requested.
  std::vector<int> initialLevels;               // As requested.
  std::vector<std::map<unsigned, int>> writes;  // Per set call: offset -> level.
  int openChips = 0;                            // Opened and not yet closed.
  int heldRequests = 0;                         // Requested and not yet released.
};

// The one state all the fake functions share; reset() before each test.
State& state();
void reset();

}  // namespace fake_gpiod
