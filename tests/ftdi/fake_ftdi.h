#pragma once
// A stand-in for libftdi1, linked into the tests instead of -lftdi1: the FTDI
// backend compiles unchanged against <ftdi.h>, and its calls land here. It
// keeps the boards the test plugs in, records the bit modes and bytes, and
// can make any call fail with a chosen return code and error string.
#include <map>
#include <string>
#include <vector>

namespace fake_ftdi {

struct Board {
  int product = 0x6001;
  std::string serial = "A50285BI";
  // What ftdi_usb_open_desc answers for this board (0: it opens).
  int openResult = 0;
  std::string openError;
};

struct Failure {
  int result;
  std::string error;  // What ftdi_get_error_string says afterwards.
};

struct BitMode {
  int mask;
  int mode;
  bool operator==(const BitMode&) const = default;
};

struct State {
  // Set up by the test.
  std::vector<Board> boards;
  bool newFails = false;                    // ftdi_new answers NULL (libusb cannot start).
  std::map<std::string, Failure> failures;  // ftdi_set_bitmode, ftdi_write_data.

  // Recorded.
  std::vector<std::string> opens;  // "0403:6001 serial -" per ftdi_usb_open_desc.
  std::vector<BitMode> bitModes;
  std::vector<int> bytes;       // Every byte written, in order.
  std::vector<int> writeSizes;  // Bytes per ftdi_write_data call.
  std::string errorString;      // The context's last error.
  int contexts = 0;             // ftdi_new minus ftdi_free.
  int openBoards = 0;           // Opened minus ftdi_usb_close.
};

// The one state all the fake functions share; reset() before each test.
State& state();
void reset();

}  // namespace fake_ftdi
