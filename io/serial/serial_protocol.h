#pragma once
// The host's half of the protocol in firmware/protocol.h (explained in
// docs/serial-protocol.md): commands as bytes, replies as values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serial_protocol {

inline constexpr std::string_view kIdentify = "?\n";
inline constexpr std::string_view kKeepAlive = "K\n";

// "Wxx\n": set the eight lines to `lines`.
std::string WriteCommand(std::uint8_t lines);

// The protocol version an identification line announces; empty when the line
// is not the stepper-panel firmware's identification at all.
std::optional<int> IdentifiedProtocol(std::string_view line);

struct Ack {
  std::uint8_t lines = 0;      // As the firmware read them back from its pins.
  bool afterLinkLoss = false;  // The watchdog had dropped the lines before.
};
// An acknowledgement line ("Axx" or "Lxx"); empty for any other line.
std::optional<Ack> ParseAck(std::string_view line);

// A received line made safe and short for a message: printable ASCII only.
std::string Printable(std::string_view line);

}  // namespace serial_protocol
