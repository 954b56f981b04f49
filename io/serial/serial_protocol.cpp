/*
 * Turns host commands into text lines and firmware replies back into values. A write becomes a
 * command character with two uppercase hex digits. An acknowledgement is parsed into the pin byte
 * and a link-loss flag. An identification yields its protocol number, and unknown replies are
 * trimmed for messages.
 */
#include "io/serial/serial_protocol.h"

#include <charconv>

#include "firmware/protocol.h"

namespace serial_protocol {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string WriteCommand(std::uint8_t lines) {
  // High nibble first: 0x3C becomes the command character, '3', 'C' and a newline.
  return {STEPPER_CMD_WRITE, kDigits[lines >> 4], kDigits[lines & 0x0F], '\n'};
}

std::optional<int> IdentifiedProtocol(std::string_view line) {
  // "stepper-panel firmware VERSION protocol N"
  constexpr std::string_view prefix = STEPPER_IDENTIFICATION_PREFIX;
  constexpr std::string_view marker = " protocol ";
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::size_t at = line.find(marker, prefix.size());
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view number = line.substr(at + marker.size());
  int version = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), version);
  // The number must run to the end of the line, so trailing text such as " protocol 3x" gives no
  // version.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return version;
}

std::optional<Ack> ParseAck(std::string_view line) {
  if (line.size() != 3) return std::nullopt;
  if (line[0] != STEPPER_REPLY_ACK && line[0] != STEPPER_REPLY_ACK_AFTER_LINK_LOSS) return std::nullopt;
  const int high = HexDigit(line[1]);
  const int low = HexDigit(line[2]);
  if (high < 0 || low < 0) return std::nullopt;
  // Digits of either case are accepted: '5','f' give 5 << 4 | 15 = 0x5F.
  return Ack{static_cast<std::uint8_t>(high << 4 | low), line[0] == STEPPER_REPLY_ACK_AFTER_LINK_LOSS};
}

std::string Printable(std::string_view line) {
  constexpr std::size_t kShown = 48;
  std::string shown;
  // Bytes outside space to tilde become '.'; past 48 characters the rest is cut and "..." added.
  for (const char c : line.substr(0, kShown)) shown += (c >= ' ' && c <= '~') ? c : '.';
  if (line.size() > kShown) shown += "...";
  return shown;
}

}  // namespace serial_protocol
