#include "batch/report.h"

#include <cstdint>
#include <variant>

#include "core/form1.h"
#include "mount/stepper_model.h"
#include "panel/conversions.h"

namespace {
long long milliseconds(std::chrono::microseconds t) {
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

std::string ShowLine(const Element& e) {
  const std::string back = " back=" + std::to_string(e.BackColor());
  switch (e.kind()) {
    case ElementKind::EntryField: return e.name() + " text=" + Quoted(e.Text()) + back;
    case ElementKind::Button: return e.name() + " caption=" + Quoted(e.Caption()) + back;
    case ElementKind::Lamp: return e.name() + back;
    case ElementKind::Timer: return e.name() + " interval=" + std::to_string(e.Interval());
    case ElementKind::PictureButton:
    case ElementKind::SoundPlayer: break;
  }
  return "";
}

std::string PortLine(const PortCall& call) {
  const std::string head = "port " + std::to_string(milliseconds(call.time)) + " ";
  switch (call.function) {
    case PortCall::Function::InitializeWinIo: return head + "InitializeWinIo " + std::to_string(call.result);
    case PortCall::Function::ShutdownWinIo: return head + "ShutdownWinIo";
    case PortCall::Function::SetPortVal: break;
  }
  return head + "SetPortVal " + std::to_string(call.address) + " " + std::to_string(call.value) + " " +
         std::to_string(call.width) + " " + std::to_string(call.result);
}

std::string SoundLine(const SoundCommand& command) {
  if (command.verb != "Play") return "";
  return "sound " + std::to_string(milliseconds(command.time)) + " " + command.player + " " + command.file;
}

std::string MountLine(const MountModel& mount) {
  return "mount H " + NumberText(mount.horizontal.steps()) + " " + NumberText(mount.horizontal.degrees()) +
         " V " + NumberText(mount.vertical.steps()) + " " + NumberText(mount.vertical.degrees()) + " " +
         std::to_string(mount.faults());
}

std::string StateLine(const Form1& form, std::string_view name) {
  using Member = std::variant<std::int16_t Form1::*, float Form1::*, DynamicValue Form1::*>;
  static const std::pair<std::string_view, Member> kState[] = {
      {"outport", &Form1::outport},
      {"portD", &Form1::portD},
      {"energy", &Form1::energy},
      {"position_actual_H", &Form1::position_actual_H},
      {"position_actual_V", &Form1::position_actual_V},
      {"position_command_H", &Form1::position_command_H},
      {"position_command_V", &Form1::position_command_V},
      {"index_H", &Form1::index_H},
      {"index_V", &Form1::index_V},
      {"h_max_range", &Form1::h_max_range},
      {"h_min_range", &Form1::h_min_range},
      {"launch_A", &Form1::launch_A},
      {"launch_B", &Form1::launch_B},
      {"launch_C", &Form1::launch_C},
      {"launch_D", &Form1::launch_D},
      {"sequence_active", &Form1::sequence_active},
      {"sequence", &Form1::sequence},
      {"cycle_set", &Form1::cycle_set},
      {"cycle", &Form1::cycle},
      {"delay", &Form1::delay},
      {"current", &Form1::current},
      {"blink", &Form1::blink},
      {"batt_saver", &Form1::batt_saver},
      {"batt_saver_count", &Form1::batt_saver_count},
  };
  for (const auto& [variable, member] : kState) {
    if (variable != name) continue;
    const std::string head(variable);
    if (auto integer = std::get_if<std::int16_t Form1::*>(&member))
      return head + " int " + NumberText(form.*(*integer));
    if (auto single = std::get_if<float Form1::*>(&member))
      return head + " float " + NumberText(form.*(*single));
    const DynamicValue& value = form.*std::get<DynamicValue Form1::*>(member);
    switch (value.kind()) {
      case DynamicValue::Kind::Empty: return head + " empty";
      case DynamicValue::Kind::Integer: return head + " int " + NumberText(value);
      case DynamicValue::Kind::Double: return head + " double " + NumberText(value);
    }
  }
  return "";
}
