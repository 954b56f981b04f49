/*
 * Turns --port text into a PortChoice. Only sim, sim:fail-init, sim:fail-write=N, io, ppdev and
 * ppdev:DEVICE match here, and any other text gives no choice.
 */
#include "io/port_choice.h"

#include <charconv>

std::optional<PortChoice> ParsePortChoice(const std::string& text) {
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
    // Empty, signed-out-of-range, trailing-text and values below 1 are refused, so
    // "sim:fail-write=0" gives no choice.
    if (first == last || error != std::errc() || end != last || choice.failWrite < 1) return std::nullopt;
    return choice;
  }
  if (text == "io") {
    choice.backend = PortChoice::Backend::DirectIo;
    return choice;
  }
  if (text == "ppdev" || text.rfind("ppdev:", 0) == 0) {
    choice.backend = PortChoice::Backend::Ppdev;
    // "ppdev:" with nothing after it leaves device empty, just as bare "ppdev" does.
    if (text.size() > 6) choice.device = text.substr(6);
    return choice;
  }
  return std::nullopt;
}
