// What --port gpio[:CHIP[:L0,...,L7]] accepts and refuses.
#include <gtest/gtest.h>

#include <set>

#include "io/gpio/gpio_choice.h"

namespace {

using Lines = std::array<unsigned, 8>;

// Text before the colon is kept as chip unchanged, a bare number or a label included; with no
// colon the lines stay kDefaultGpioLines, and 1023 is accepted as the highest offset.
TEST(GpioChoice, AcceptsChipsAndLineLists) {
  struct Case {
    const char* text;
    const char* chip;
    Lines lines;
  };
  const Case cases[] = {
      {"", "", kDefaultGpioLines},
      {"gpiochip4", "gpiochip4", kDefaultGpioLines},
      {"0", "0", kDefaultGpioLines},
      {"pinctrl-rp1", "pinctrl-rp1", kDefaultGpioLines},
      {"gpiochip0:17,18,27,22,23,24,25,4", "gpiochip0", {17, 18, 27, 22, 23, 24, 25, 4}},
      {":0,1,2,3,4,5,6,7", "", {0, 1, 2, 3, 4, 5, 6, 7}},
      {"x:1023,0,1,2,3,4,5,6", "x", {1023, 0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto choice = ParseGpioChoice(c.text, error);
    ASSERT_TRUE(choice) << error;
    EXPECT_EQ(choice->chip, c.chip);
    EXPECT_EQ(choice->lines, c.lines);
  }
}

// Each text must be refused with an error holding the expected part: in 5,6,13,19,12,16,20,6 the
// offset 6 sits at indexes 1 and 7, hence data bits 1 and 7, and in 8:9 only the first colon
// splits the chip from the list.
TEST(GpioChoice, RefusesBadLineListsSayingWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"gpiochip0:", "\"\" is not a line offset"},
      {"gpiochip0:1,2,3,4,5,6,7", "exactly eight lines L0,...,L7 (one per data bit), not 7"},
      {"gpiochip0:1,2,3,4,5,6,7,8,9", "exactly eight lines"},
      {"gpiochip0:1,2,3,4,5,6,7,", "\"\" is not a line offset"},
      {"gpiochip0:1,2,,4,5,6,7,8", "\"\" is not a line offset"},
      {"gpiochip0:1,2,3,4,5,6,7,-8", "\"-8\" is not a line offset (0 to 1023)"},
      {"gpiochip0:1,2,3,4,5,6,7,1024", "\"1024\" is not a line offset"},
      {"gpiochip0:1,2,3,4,5,6,7,8x", "\"8x\" is not a line offset"},
      {"gpiochip0: 1,2,3,4,5,6,7,8", "\" 1\" is not a line offset"},
      {"gpiochip0:1,2,3,4,5,6,7,99999999999", "is not a line offset"},
      {"gpiochip0:5,6,13,19,12,16,20,6", "line 6 is named twice (data bits 1 and 7)"},
      {"gpiochip0:1,2,3,4,5,6,7,8:9", "\"8:9\" is not a line offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseGpioChoice(c.text, error));
    // A substring check, so the message may say more than the case names.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The documented header map: distinct BCM GPIOs, none of them the ID EEPROM
// (0, 1), I2C (2, 3), UART (14, 15) or SPI0 (7 to 11) lines, which Raspberry
// Pi OS may hand to drivers.
TEST(GpioChoice, DefaultLinesAvoidTheHeadersBusPins) {
  // Each default line must be at most 27 and avoid 0 to 3, 7 to 11, 14 and 15.
  for (unsigned line : kDefaultGpioLines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line, 27u);
    EXPECT_TRUE(line > 3 && (line < 7 || line > 11) && line != 14 && line != 15);
  }
  // A set of eight built from eight entries means no line repeats.
  EXPECT_EQ(std::set<unsigned>(kDefaultGpioLines.begin(), kDefaultGpioLines.end()).size(), 8u);
}

}  // namespace
