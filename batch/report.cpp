/*
 * Formats the batch mode's output lines from element views, recorded port calls, sound commands,
 * the simulated mount and state variables. Each function only builds a string. `Quoted` escapes
 * text so a value never breaks its line. An empty result means nothing to print, and callers skip
 * or reject it.
 */
#include "batch/report.h"

#include <cstdio>

#include <cstdint>

#include "control/names.h"
#include "model/conversions.h"
#include "mount/stepper_model.h"

namespace {
long long milliseconds(std::chrono::microseconds t) {
  // `duration_cast` truncates, so 1999 µs gives 1 ms.
  return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}
}  // namespace

std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes and DEL become `\xHH`, so byte 0x1B gives `\x1B`. Bytes from 0x80 up
        // pass unchanged because `byte` is unsigned.
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string ShowLine(const ElementView& e) {
  const std::string back = " back=" + std::to_string(e.back);
  switch (e.kind) {
    case ElementView::Kind::Field: return e.name + " text=" + Quoted(e.text) + back;
    case ElementView::Kind::Button: return e.name + " caption=" + Quoted(e.text) + back;
    case ElementView::Kind::Lamp: return e.name + back;
    case ElementView::Kind::Timer: return e.name + " interval=" + std::to_string(e.interval);
    // Pictures and players have nothing to show; their empty line makes `ParseScript` reject
    // `show` for them.
    case ElementView::Kind::Picture:
    case ElementView::Kind::Player: break;
  }
  return "";
}

std::string PortLine(const PortCall& call, bool microseconds) {
  std::string time = std::to_string(milliseconds(call.time));
  if (microseconds) {
    char fraction[8];
    // Appends the sub-millisecond part as three digits: 12345 µs prints `12.345`.
    std::snprintf(fraction, sizeof fraction, ".%03d", int(call.time.count() % 1000));
    time += fraction;
  }
  const std::string head = "port " + time + " ";
  const std::string verb(PortVerb(call.function));
  const std::string result = call.result ? "1" : "0";
  switch (call.function) {
    case PortCall::Function::Open: return head + verb + " " + result;
    case PortCall::Function::Close: return head + verb;
    // Writes fall through to the full line with address, value, width and result.
    case PortCall::Function::Write: break;
  }
  return head + verb + " " + std::to_string(call.address) + " " + std::to_string(call.value) + " " +
         std::to_string(call.width) + " " + result;
}

std::string SoundLine(const SoundCommand& command) {
  // Only Play commands print; `printSounds` skips the empty lines.
  if (command.verb != "Play") return "";
  return "sound " + std::to_string(milliseconds(command.time)) + " " + command.player + " " + command.file;
}

std::string MountLine(const MountModel& mount) {
  return "mount H " + NumberText(mount.horizontal.steps()) + " " + NumberText(mount.horizontal.degrees()) +
         " V " + NumberText(mount.vertical.steps()) + " " + NumberText(mount.vertical.degrees()) + " " +
         std::to_string(mount.faults());
}

std::string StateLine(std::string_view name, const StateView& value) {
  std::string line(name);
  line += " " + value.kind;
  // An empty value leaves just the name and kind, as in `NAME empty`.
  if (!value.value.empty()) line += " " + value.value;
  return line;
}
