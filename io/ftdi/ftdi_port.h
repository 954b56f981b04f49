#pragma once
// The eight output lines of an FTDI USB board (FT232R, FT245R, FT232H) in
// asynchronous bit-bang mode through libftdi1: port bit n is the chip's data
// bit n (FT232R: D0..D7 = TXD, RXD, RTS, CTS, DTR, DSR, DCD, RI; FT245R:
// D0..D7; FT232H: ADBUS0..7). No root needed once the udev rule gives the
// plugdev group the board. Every failure answers false and says on
// `diagnostics` what failed and what to do.
#include <ostream>
#include <string>

#include "io/ftdi/ftdi_choice.h"
#include "io/port_output.h"

struct ftdi_context;

class FtdiPort : public PortOutput {
 public:
  static constexpr int kVendor = 0x0403;
  // Tried in this order: FT232R and FT245R share 0403:6001; FT232H is 0403:6014.
  struct Board {
    int product;
    const char* chips;
  };
  static constexpr Board kBoards[] = {{0x6001, "FT232R/FT245R"}, {0x6014, "FT232H"}};

  FtdiPort(FtdiChoice choice, std::ostream& diagnostics)
      : choice_(std::move(choice)), diagnostics_(diagnostics) {}
  ~FtdiPort() override { close(); }
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

  // Opens the first matching board, makes all eight bits outputs and sets
  // them low.
  bool open() override;
  // Releases the board but leaves it in bit-bang mode: the pins keep the last
  // byte written (see the .cpp for why not back to UART mode).
  void close() override;
  // One byte to the pins per call.
  bool write(std::uint8_t lines) override;

 private:
  bool openBoard();
  void reportOpenFailure(int result, const std::string& reason);
  // "FT232R/FT245R 0403:6001 serial A50285BI", for the messages.
  std::string boardDescription() const;

  FtdiChoice choice_;
  std::ostream& diagnostics_;
  ftdi_context* ftdi_ = nullptr;
  const Board* board_ = nullptr;  // Which product id answered.
  bool open_ = false;
};
