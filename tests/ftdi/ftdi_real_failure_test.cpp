// The real FTDI backend and the real libftdi1 on a machine with no FTDI
// board (here not even /dev/bus/usb): opening fails with a hint, nothing
// crashes, and nothing is left open for the destructor to trip on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "io/ftdi/ftdi_port.h"

namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

TEST(FtdiRealFailure, NoBoardMeansFalseAndTheHint) {
  std::ostringstream diagnostics;
  FtdiPort port({}, diagnostics);
  if (port.open()) GTEST_SKIP() << "an FTDI board is attached to this machine";
  // Without USB device files libusb cannot start; with them, no board answers.
  EXPECT_THAT(diagnostics.str(),
              AnyOf(HasSubstr("cannot start libusb (is /dev/bus/usb there?)"),
                    HasSubstr("no FTDI board (FT232R/FT245R 0403:6001 or FT232H 0403:6014)")));
  EXPECT_FALSE(port.write(1));
  port.close();
}

}  // namespace
