// The GPIO backend over the recording libgpiod fake: which chip it opens,
// which lines it requests and how, what each write sets, and what every
// failure says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "io/gpio/gpio_port.h"
#include "tests/gpio/fake_gpiod.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A Pi 4 style chip with 58 lines and none of them in use.
fake_gpiod::Chip Pi4() { return {"gpiochip0", "pinctrl-bcm2711", 58, {}}; }

// fake refers to the one shared fake state, reset before each test; diagnostics collects what the
// backend reports.
class GpioPortTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_gpiod::reset(); }
  fake_gpiod::State& fake = fake_gpiod::state();
  std::ostringstream diagnostics;
};

// With no chip named, the chip with a header label is used wherever it sits, and a board with none
// of those labels ends on gpiochip0 with a note naming that chip's label.
TEST_F(GpioPortTest, FindsTheHeaderChipByLabelElseFallsBackToGpiochip0) {
  struct Case {
    const char* name;
    std::vector<fake_gpiod::Chip> chips;
    const char* opened;
    bool note;  // Says it fell back.
  };
  const Case cases[] = {
      {"Pi 5, recent kernel",
       {{"gpiochip0", "pinctrl-rp1", 54, {}}, {"gpiochip10", "gpio-brcmstb@107d508500", 32, {}}},
       "gpiochip0",
       false},
      {"Pi 5, early kernel",
       {{"gpiochip0", "gpio-brcmstb@107d508500", 32, {}}, {"gpiochip4", "pinctrl-rp1", 54, {}}},
       "gpiochip4",
       false},
      {"Pi 4",
       {{"gpiochip0", "pinctrl-bcm2711", 58, {}}, {"gpiochip1", "raspberrypi-exp-gpio", 8, {}}},
       "gpiochip0",
       false},
      {"Pi 3", {{"gpiochip0", "pinctrl-bcm2835", 54, {}}}, "gpiochip0", false},
      {"another board",
       {{"gpiochip1", "other", 32, {}}, {"gpiochip0", "INT34C6:00", 360, {}}},
       "gpiochip0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a clean fake and empty diagnostics, since the loop runs inside one
    // fixture.
    fake_gpiod::reset();
    diagnostics.str("");
    fake.chips = c.chips;
    // An empty choice: no chip named and the default lines.
    GpioPort port({}, diagnostics);
    ASSERT_TRUE(port.open()) << diagnostics.str();
    EXPECT_EQ(fake.requestedChip, c.opened);
    EXPECT_EQ(fake.openChips, 1) << "other chips found on the way are closed";
    if (c.note)
      EXPECT_THAT(diagnostics.str(),
                  HasSubstr("no Raspberry Pi header chip found; using gpiochip0 [INT34C6:00]"));
    else
      EXPECT_THAT(diagnostics.str(), IsEmpty());
  }
}

// A chip name, its number alone and its label must all reach gpiochip3.
TEST_F(GpioPortTest, NamedChipIsOpenedByNameNumberOrLabel) {
  fake.chips = {{"gpiochip0", "first", 32, {}}, {"gpiochip3", "pinctrl-rp1", 54, {}}};
  for (const char* chip : {"gpiochip3", "3", "pinctrl-rp1"}) {
    SCOPED_TRACE(chip);
    // Cleared so front() is the first call of this open, which would be a label search if the
    // default chip were being looked for.
    fake.calls.clear();
    GpioPort port({chip, kDefaultGpioLines}, diagnostics);
    ASSERT_TRUE(port.open()) << diagnostics.str();
    EXPECT_EQ(fake.requestedChip, "gpiochip3");
    EXPECT_THAT(fake.calls.front(), Not(HasSubstr("pinctrl-bcm")));  // No search for the default.
  }
}

// The request must list the lines in bit order, start all eight low and give stepper-panel as the
// consumer.
TEST_F(GpioPortTest, RequestsEightOutputsLowAndSetsAllInOneCallPerWrite) {
  fake.chips = {Pi4()};
  GpioPort port({"", {17, 18, 27, 22, 23, 24, 25, 4}}, diagnostics);
  ASSERT_TRUE(port.open()) << diagnostics.str();
  EXPECT_THAT(fake.requestedLines, ElementsAre(17, 18, 27, 22, 23, 24, 25, 4));
  EXPECT_THAT(fake.initialLevels, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(fake.consumer, "stepper-panel");

  // Bit n goes to line lines[n]; 0 sets every line low again.
  EXPECT_TRUE(port.write(0x96));
  EXPECT_TRUE(port.write(0x00));
  ASSERT_EQ(fake.writes.size(), 2u);
  const std::map<unsigned, int> first = {{17, 0}, {18, 1}, {27, 1}, {22, 0},
                                         {23, 1}, {24, 0}, {25, 0}, {4, 1}};
  EXPECT_EQ(fake.writes[0], first);
  // Every line present in the second write must be low.
  for (const auto& [line, level] : fake.writes[1]) EXPECT_EQ(level, 0) << "line " << line;
  EXPECT_THAT(diagnostics.str(), IsEmpty());
}

// Opening twice leaves one request and one chip, and closing twice releases only once; the last
// two recorded calls show the lines are released before the chip is closed.
TEST_F(GpioPortTest, CloseReleasesTheLinesThenTheChipOnceAndWritesAfterwardsFail) {
  fake.chips = {Pi4()};
  {
    GpioPort port({}, diagnostics);
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(port.open()) << "reopening releases first";
    EXPECT_EQ(fake.heldRequests, 1);
    EXPECT_EQ(fake.openChips, 1);
    port.close();
    port.close();
    EXPECT_EQ(fake.heldRequests, 0);
    EXPECT_EQ(fake.openChips, 0);
    const std::vector<std::string> tail(fake.calls.end() - 2, fake.calls.end());
    EXPECT_THAT(tail, ElementsAre("gpiod_line_release_bulk", "gpiod_chip_close gpiochip0"));
    EXPECT_FALSE(port.write(1));
    EXPECT_THAT(diagnostics.str(), HasSubstr("write to the GPIO lines while they are not open"));
    // Left open on purpose so the end of the scope shows that destruction releases both the lines
    // and the chip.
    ASSERT_TRUE(port.open());
  }
  EXPECT_EQ(fake.heldRequests, 0) << "the destructor releases";
  EXPECT_EQ(fake.openChips, 0);
}

// Every way opening fails: false, nothing left open, and one message that
// names the chip and the fix.
TEST_F(GpioPortTest, OpenFailuresNameTheChipAndTheFix) {
  const fake_gpiod::Chip busyPi4 = {
      "gpiochip0", "pinctrl-bcm2711", 58, {{13, {true, "spi0 CS1"}}, {20, {true, ""}}}};
  struct Case {
    const char* name;
    std::vector<fake_gpiod::Chip> chips;
    std::map<std::string, int> failures;
    GpioChoice choice;
    std::vector<std::string> says;
  };
  // Each case sets the chips, the injected errno values and a choice, then lists text the
  // diagnostics must contain; an empty choice means searching for the header chip.
  const Case cases[] = {
      {"no chip at all",
       {},
       {},
       {},
       {"no GPIO chip: none labelled pinctrl-rp1, pinctrl-bcm2711 or pinctrl-bcm2835, and no /dev/gpiochip0",
        "run the panel on a Raspberry Pi", "--port gpio:CHIP", "gpiodetect"}},
      {"named chip missing",
       {Pi4()},
       {},
       {"gpiochip7", kDefaultGpioLines},
       {"cannot open the GPIO chip /dev/gpiochip7: No such file or directory", "gpiodetect"}},
      {"numbered chip missing", {Pi4()}, {}, {"7", kDefaultGpioLines}, {"/dev/gpiochip7"}},
      {"labelled chip missing",
       {Pi4()},
       {},
       {"pinctrl-rp1", kDefaultGpioLines},
       {"no GPIO chip labelled pinctrl-rp1", "`gpiodetect` lists the chips and their labels"}},
      {"named chip not readable",
       {Pi4()},
       {{"gpiod_chip_open_by_name", EACCES}},
       {"gpiochip0", kDefaultGpioLines},
       {"/dev/gpiochip0: Permission denied", "gpio group", "sudo adduser $USER gpio", "log in again"}},
      {"chips not readable while searching labels",
       {Pi4()},
       {{"gpiod_chip_open_by_label", EACCES}},
       {},
       {"cannot look for the GPIO header chip (pinctrl-rp1) in /dev: Permission denied",
        "sudo adduser $USER gpio"}},
      {"fallback chip not readable",
       {{"gpiochip0", "other", 32, {}}},
       {{"gpiod_chip_open_by_name", EACCES}},
       {},
       {"cannot open the GPIO chip /dev/gpiochip0: Permission denied", "gpio group"}},
      {"not a GPIO chip",
       {},
       {{"gpiod_chip_open_by_name", ENOTTY}},
       {"gpiochip0", kDefaultGpioLines},
       {"/dev/gpiochip0", "check that it is a GPIO chip"}},
      {"line held by a named consumer",
       {busyPi4},
       {},
       {},
       {"line 13 of gpiochip0 [pinctrl-bcm2711] (data bit 1) is in use by \"spi0 CS1\"",
        "stop the program that holds it", "config.txt", "--port gpio:CHIP:L0,...,L7",
        "line 20 of gpiochip0 [pinctrl-bcm2711] (data bit 5) is in use;"}},
      {"busy, holder not shown",
       {Pi4()},
       {{"gpiod_line_request_bulk_output", EBUSY}},
       {},
       {"a line of gpiochip0 [pinctrl-bcm2711] is in use", "gpioinfo"}},
      {"line beyond the chip",
       {{"gpiochip0", "pinctrl-rp1", 54, {}}},
       {},
       {"", {5, 6, 13, 19, 12, 16, 20, 54}},
       {"cannot look up lines 5,6,13,19,12,16,20,54 on gpiochip0 [pinctrl-rp1]: Invalid argument",
        "the chip has lines 0 to 53", "--port gpio:CHIP:L0,...,L7"}},
      {"line lookup fails otherwise",
       {Pi4()},
       {{"gpiod_chip_get_lines", EIO}},
       {},
       {"cannot look up lines", "Input/output error", "gpioinfo"}},
      {"request refused",
       {Pi4()},
       {{"gpiod_line_request_bulk_output", EPERM}},
       {},
       {"cannot request the eight lines of gpiochip0 [pinctrl-bcm2711] as outputs: Operation not permitted",
        "gpio group"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_gpiod::reset();
    diagnostics.str("");
    fake.chips = c.chips;
    fake.failures = c.failures;
    GpioPort port(c.choice, diagnostics);
    EXPECT_FALSE(port.open());
    for (const std::string& text : c.says) EXPECT_THAT(diagnostics.str(), HasSubstr(text));
    // A holder with no name must never be quoted as an empty string.
    EXPECT_THAT(diagnostics.str(), Not(HasSubstr("by \"\"")));
    // No failure may leave a chip open or a request held, whichever step failed.
    EXPECT_EQ(fake.openChips, 0);
    EXPECT_EQ(fake.heldRequests, 0);
    // A failed open leaves the port refusing writes.
    EXPECT_FALSE(port.write(1));
  }
}

TEST_F(GpioPortTest, FailedWriteSaysWhichChip) {
  fake.chips = {Pi4()};
  GpioPort port({}, diagnostics);
  ASSERT_TRUE(port.open());
  // Injected only after open, so the failure hits the write alone.
  fake.failures = {{"gpiod_line_set_value_bulk", ENODEV}};
  EXPECT_FALSE(port.write(1));
  EXPECT_THAT(diagnostics.str(),
              HasSubstr("setting the eight lines of gpiochip0 [pinctrl-bcm2711] failed: No such device"));
  // Clearing it shows the failed write did not close the port.
  fake.failures.clear();
  EXPECT_TRUE(port.write(1)) << "a later write is tried again";
}

}  // namespace
