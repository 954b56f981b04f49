#include "io/ftdi/ftdi_choice.h"

#include <algorithm>

namespace {
// A USB string descriptor holds at most 126 characters; FTDI's own serial
// numbers have 8. 64 is generous and keeps a pasted paragraph out.
constexpr std::size_t kSerialLimit = 64;
}  // namespace

std::optional<FtdiChoice> ParseFtdiChoice(std::string_view text, std::string& error) {
  FtdiChoice choice;
  if (text.empty()) return choice;
  if (text.front() != ':') {
    error = "ftdi wants ftdi or ftdi:SERIAL";
    return std::nullopt;
  }
  text.remove_prefix(1);
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
  if (text.empty() || text.size() > kSerialLimit || !printable) {
    error =
        "ftdi:SERIAL wants the board's serial number (1 to 64 printable characters, no spaces; "
        "`lsusb -v -d 0403:` shows it as iSerial)";
    return std::nullopt;
  }
  choice.serial = std::string(text);
  return choice;
}
