#pragma once
// The JSON the mount publishes and the payloads it accepts. Incoming payloads
// are bounded and checked before anything looks inside them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/utf8.h"

#include "control/panel_access.h"

// Larger incoming payloads are refused unread.
inline constexpr std::size_t kMaxCommandPayload = std::size_t{64} * 1024;

// {"name", "kind", "text", "back"} (+ "interval" for timers). `back` is the
// colour as the panel stores it (0x00BBGGRR, or 0x80000000 + a system colour
// role), `rgb` the same as "#RRGGBB" when it is a plain colour.
std::string ElementJson(const ElementView& element);
// {"name", "kind", "value"}: the answer on state/NAME.
std::string StateJson(std::string_view name, const StateView& state);
// {"topic", "reason"}: a refused command.
std::string RefusalJson(std::string_view topic, std::string_view reason);
// {"fatal": true, "number", "message"}: the error that ends the program.
std::string FatalJson(int number, std::string_view message);

struct TypeCommand {
  std::string name;
  std::string text;
};
// {"name": "...", "text": "..."} with both members strings; nullopt and
// `error` otherwise.
std::optional<TypeCommand> ParseTypePayload(std::string_view payload, std::string& error);

// {"axis": "...", "degrees": n | "steps": n, "speed": n}: the members of the
// right types and no others (MoveProblem checks the rest); nullopt and
// `error` otherwise.
std::optional<MoveRequest> ParseMovePayload(std::string_view payload, std::string& error);
// The panel's MQTT link as the holder of the jogs asked for over it.
inline constexpr std::string_view kMqttJogger = "mqtt";
// A jog: {"axis": "horizontal", "speed": 20} (degrees a second, signed; 0
// ends it), held by kMqttJogger.
std::optional<JogRequest> ParseJogPayload(std::string_view payload, std::string& error);

// A decimal number as a home-automation number entity sends it ("5", "-2.5",
// "1e1"); surrounding blanks allowed.
bool IsNumberText(std::string_view text);
