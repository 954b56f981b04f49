/*
 * Parses the gpio part of a --port option. The text before the first colon names the chip. The
 * text after it, when there is one, must be exactly eight comma-separated decimal line offsets,
 * each below 1024 and all different. Without a colon the default lines stay in the choice.
 */
#include "io/gpio/gpio_choice.h"

#include <charconv>

namespace {

// Far above any real chip (the Pi's have 54 or fewer); it only keeps typing
// mistakes out of the kernel call.
constexpr unsigned kLineLimit = 1024;

bool ParseLines(std::string_view text, std::array<unsigned, 8>& lines, std::string& error) {
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The count is checked before the item is parsed, so a ninth item is refused as too many,
    // whatever it holds.
    if (count == lines.size()) {
      error = "gpio wants exactly eight lines L0,...,L7 (one per data bit)";
      return false;
    }
    unsigned value = 0;
    const auto [end, result] = std::from_chars(item.data(), item.data() + item.size(), value);
    // from_chars accepts no sign or space, and end must reach the item's end: "5x", "-5" and an
    // empty item (from ",," or a trailing comma) are all refused.
    if (item.empty() || result != std::errc() || end != item.data() + item.size() || value >= kLineLimit) {
      error = "gpio line \"" + std::string(item) + "\" is not a line offset (0 to " +
              std::to_string(kLineLimit - 1) + ")";
      return false;
    }
    // For example, "5,6,5,..." fails when count is 2, naming data bits 0 and 2.
    for (std::size_t earlier = 0; earlier < count; ++earlier) {
      if (lines[earlier] != value) continue;
      error = "gpio line " + std::to_string(value) + " is named twice (data bits " + std::to_string(earlier) +
              " and " + std::to_string(count) + ")";
      return false;
    }
    lines[count++] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != lines.size()) {
    error = "gpio wants exactly eight lines L0,...,L7 (one per data bit), not " + std::to_string(count);
    return false;
  }
  return true;
}

}  // namespace

std::optional<GpioChoice> ParseGpioChoice(std::string_view text, std::string& error) {
  GpioChoice choice;
  const std::size_t colon = text.find(':');
  choice.chip = std::string(text.substr(0, colon));
  // With no colon, substr took the whole text as the chip name. An empty chip before the colon, as
  // in ":L0,...,L7", keeps the default chip.
  if (colon == std::string_view::npos) return choice;
  if (!ParseLines(text.substr(colon + 1), choice.lines, error)) return std::nullopt;
  return choice;
}
