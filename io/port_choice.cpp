#include "io/port_choice.h"

#include <charconv>

std::optional<PortChoice> ParsePortChoice(const std::string& text, std::string* why) {
  PortChoice choice;
  if (text == "sim") return choice;
  if (text == "sim:fail-init") {
    choice.failInitialize = true;
    return choice;
  }
  const std::string failWrite = "sim:fail-write=";
  if (text.rfind(failWrite, 0) == 0) {
    const char* first = text.data() + failWrite.size();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, choice.failWrite);
    if (first == last || error != std::errc() || end != last || choice.failWrite < 1) return std::nullopt;
    return choice;
  }
  if (text == "io") {
    choice.backend = PortChoice::Backend::DirectIo;
    return choice;
  }
  if (text == "ppdev" || text.rfind("ppdev:", 0) == 0) {
    choice.backend = PortChoice::Backend::Ppdev;
    if (text.size() > 6) choice.device = text.substr(6);
    return choice;
  }
  std::string error;
  if (text == "gpio" || text.rfind("gpio:", 0) == 0) {
    choice.backend = PortChoice::Backend::Gpio;
    const auto gpio = ParseGpioChoice(text.size() > 5 ? std::string_view(text).substr(5) : "", error);
    if (gpio) choice.gpio = *gpio;
  } else if (text == "ftdi" || text.rfind("ftdi:", 0) == 0) {
    choice.backend = PortChoice::Backend::Ftdi;
    const auto ftdi = ParseFtdiChoice(std::string_view(text).substr(4), error);
    if (ftdi) choice.ftdi = *ftdi;
  } else if (text == "serial" || text.rfind("serial:", 0) == 0) {
    choice.backend = PortChoice::Backend::Serial;
    if (text.size() > 7) choice.device = text.substr(7);
    if (choice.device.empty())
      error = "name the board's serial device, e.g. --port serial:/dev/ttyACM0 (ls /dev/ttyACM* /dev/ttyUSB*)";
  } else {
    return std::nullopt;
  }
  if (error.empty()) return choice;
  if (why != nullptr) *why = error;
  return std::nullopt;
}
