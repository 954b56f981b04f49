#pragma once
// What `--port ftdi[:SERIAL]` names: which FTDI USB board to drive.
#include <optional>
#include <string>
#include <string_view>

struct FtdiChoice {
  // The board's USB serial number (`lsusb -v -d 0403:` shows it as iSerial);
  // empty: the first board found.
  std::string serial;
};

// Parses what follows "ftdi" ("" for a bare "ftdi", else ":SERIAL"). Empty,
// with `error` saying why, for an empty serial number or one with characters
// no FTDI board reports (spaces, control characters, more than 64).
std::optional<FtdiChoice> ParseFtdiChoice(std::string_view text, std::string& error);
