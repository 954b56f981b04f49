// The real GPIO backend and the real libgpiod where there is no GPIO chip
// (a PC, a container, CI): opening fails with the hint, nothing crashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "io/gpio/gpio_port.h"

namespace {

using ::testing::HasSubstr;

bool AnyGpioChip() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
    if (entry.path().filename().string().rfind("gpiochip", 0) == 0) return true;
  return false;
}

TEST(GpioRealFailure, NoChipMeansFalseAndTheHint) {
  // On a machine with GPIO chips opening may succeed and drive real lines.
  if (AnyGpioChip()) GTEST_SKIP() << "this machine has GPIO chips";
  std::ostringstream diagnostics;
  GpioPort port({}, diagnostics);
  EXPECT_FALSE(port.open());
  EXPECT_THAT(diagnostics.str(), HasSubstr("no GPIO chip: none labelled pinctrl-rp1"));
  EXPECT_THAT(diagnostics.str(), HasSubstr("run the panel on a Raspberry Pi"));
  EXPECT_FALSE(port.write(1));

  std::ostringstream named;
  GpioPort numbered({"gpiochip3", kDefaultGpioLines}, named);
  EXPECT_FALSE(numbered.open());
  EXPECT_THAT(named.str(), HasSubstr("cannot open the GPIO chip /dev/gpiochip3: No such file or directory"));
}

}  // namespace
