#pragma once
// What `--port gpio[:CHIP[:L0,L1,L2,L3,L4,L5,L6,L7]]` names: a GPIO chip and
// the eight line offsets on it that the port's data bits drive.
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The default pin map on the Raspberry Pi's 40-pin header (BCM GPIO numbers,
// which are the line offsets on the header chip of every Pi from the 2 to the
// 5). Two ULN2003 boards, each wired straight to four neighbouring pins:
//   horizontal board IN1..IN4 <- pins 29, 31, 33, 35 (GPIO 5, 6, 13, 19)
//   vertical board   IN1..IN4 <- pins 32, 36, 38, 40 (GPIO 12, 16, 20, 21)
// The panel steps a motor by switching bits 0, 2, 1, 3 (4, 6, 5, 7) in turn,
// and bits 0/1 (2/3) are the two ends of one winding, while a 28BYJ-48 on a
// ULN2003 board turns for IN1, IN2, IN3, IN4 in turn. So bit 1 goes to IN3
// and bit 2 to IN2: L0..L3 = GPIO 5, 13, 6, 19 and L4..L7 = 12, 20, 16, 21.
inline constexpr std::array<unsigned, 8> kDefaultGpioLines = {5, 13, 6, 19, 12, 20, 16, 21};

// Labels of the chip that carries the 40-pin header, tried in this order when
// no chip is named: the Pi 5 (RP1; gpiochip4 on early kernels, gpiochip0
// since), the Pi 4 (BCM2711) and the Pi 2/3/Zero (BCM2835 driver).
inline constexpr std::array<const char*, 3> kHeaderChipLabels = {"pinctrl-rp1", "pinctrl-bcm2711",
                                                                 "pinctrl-bcm2835"};
// Opened when none of the labels is found.
inline constexpr const char* kFallbackGpioChip = "gpiochip0";

struct GpioChoice {
  // Empty: the header chip found by label, else gpiochip0. "gpiochipN" or a
  // bare number N: /dev/gpiochipN. Anything else: the chip with that label.
  std::string chip;
  // lines[n]: the offset on the chip of the line data bit n drives.
  std::array<unsigned, 8> lines = kDefaultGpioLines;
};

// Parses what follows "gpio:" ("" for a bare "gpio"): "CHIP", "CHIP:L0,...,L7"
// or ":L0,...,L7" (the default chip with other lines). Empty, with `error`
// saying what is wrong, for anything else: not eight lines, a line that is not
// a number below 1024, a line named twice.
std::optional<GpioChoice> ParseGpioChoice(std::string_view text, std::string& error);
