// SerialPort against pretend boards on pseudo-terminals: every way opening or
// writing can fail says what failed and what to do, and the link traffic
// (identification, keep-alives) is what the firmware expects.
#include "io/serial/serial_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/serial/fake_device.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// The reply the fake firmware gives to "?": the version and protocol number that open() accepts,
// where the "protocol 0" case below is refused.
constexpr const char* kIdentification = "stepper-panel firmware 1.0 protocol 1\n";

// Short waits: nothing here is a real board.
SerialTimings Quick() {
  SerialTimings timings;
  // These numbers reappear in the expected diagnostics: "within 600 ms" for the boot wait and
  // "within 300 ms" for the acknowledgement deadline. A hello every 100 ms lets a board that only
  // answers the third request still open inside the boot wait.
  timings.bootWait = 600ms;
  timings.helloInterval = 100ms;
  timings.ackDeadline = 300ms;
  return timings;
}

// Answers the identification request; `onWrite` answers "Wxx".
FakeDevice::Responder Firmware(const std::function<std::string(const std::string&)>& onWrite) {
  // Captures onWrite by copy, so the responder outlives the caller's argument. FakeDevice strips
  // the newline, so lines arrive bare; anything else, such as the "K" keep-alives, gets no reply.
  return [onWrite](const std::string& line) -> std::string {
    if (line == "?") return kIdentification;
    // A write command is "W" plus two hex digits: write(0x44) arrives as "W44".
    if (line.size() == 3 && line[0] == 'W') return onWrite(line);
    return "";
  };
}

// The correct acknowledgement repeats the written digits after "A": "W44" gets "A44\n", meaning
// the pins read back what was written.
std::string Echo(const std::string& line) { return "A" + line.substr(1) + "\n"; }

TEST(SerialPortOpen, FailuresToOpenTheDeviceSayWhatToDo) {
  // mkstemp makes a regular file that opens but is no terminal, which gives the second case below.
  char notATerminal[] = "/tmp/stepper-serial-test-XXXXXX";
  const int fd = ::mkstemp(notATerminal);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const struct {
    std::string device;
    std::string expected;
  } cases[] = {
      {"/dev/ttyACM-that-is-not-there",
       "cannot open /dev/ttyACM-that-is-not-there: No such file or directory; plug in the board and "
       "check its name with ls /dev/ttyACM* /dev/ttyUSB*"},
      {notATerminal, std::string(notATerminal) + " is not a serial device"},
  };
  for (const auto& c : cases) {
    std::ostringstream diagnostics;
    SerialPort port(c.device, diagnostics, Quick());
    EXPECT_FALSE(port.open()) << c.device;
    EXPECT_THAT(diagnostics.str(), HasSubstr(c.expected));
    // A port whose open() failed refuses writes and says so, rather than writing to a closed
    // descriptor.
    EXPECT_FALSE(port.write(4));
    EXPECT_THAT(diagnostics.str(), HasSubstr("while it is not open"));
  }
  ::unlink(notATerminal);
}

// A device only its group may open. As root, the check runs as nobody.
TEST(SerialPortOpen, PermissionDeniedNamesTheDialoutGroup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char device[] = "/tmp/stepper-serial-test-XXXXXX";
  const int fd = ::mkstemp(device);  // Mode 0600, owned by whoever runs this.
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Root ignores file modes, so as root the child drops to uid 65534, which the 0600 mode shuts
  // out. Otherwise mode 0 shuts out the owner. Exit 1 means open() returned false; 2 means the uid
  // could not be dropped, which fails the expectation.
  if (::geteuid() != 0) ::chmod(device, 0);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) std::_Exit(2);
        SerialPort port(device, std::cerr, Quick());
        std::_Exit(port.open() ? 0 : 1);
      },
      testing::ExitedWithCode(1),
      "Permission denied; serial devices belong to the dialout group: .*sudo adduser");
  ::unlink(device);
}

TEST(SerialPortOpen, AnythingButOurFirmwareIsRefusedWithTheFlashCommand) {
  // Counts identification requests for the late-boot case; only that case reads it.
  int lateHellos = 0;
  const struct {
    const char* what;
    FakeDevice::Responder respond;
    bool opens;
    std::string expected;  // In the diagnostics, after the device name.
  } cases[] = {
      {"nothing answers", [](const std::string&) { return std::string(); }, false,
       " within 600 ms; flash it with firmware/flash.sh "},
      {"another sketch answers", [](const std::string&) { return std::string("Hello from my sketch\r\n"); },
       false, " (something else said \"Hello from my sketch\"); flash it with firmware/flash.sh "},
      {"binary noise answers", [](const std::string&) { return std::string("\x01\xff\x7f\n"); }, false,
       " (something else said \"...\")"},
      {"an older protocol answers",
       [](const std::string&) { return std::string("stepper-panel firmware 0.9 protocol 0\n"); }, false,
       " speaks protocol 0, this stepper-panel speaks protocol 1; flash the firmware of this version"},
      // Requests sent while the bootloader runs are lost: the third is answered.
      {"the firmware boots late",
       [&lateHellos](const std::string& line) {
         // The increment runs only for "?" lines, so write or keep-alive lines never advance the
         // count.
         return line == "?" && ++lateHellos >= 3 ? kIdentification : "";
       },
       true, ""},
  };
  for (const auto& c : cases) {
    FakeDevice device(c.respond);
    std::ostringstream diagnostics;
    SerialPort port(device.path(), diagnostics, Quick());
    EXPECT_EQ(port.open(), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(diagnostics.str(), "") << c.what;
    } else {
      // Each message starts with the device path, so the expected text is matched right after it.
      EXPECT_THAT(diagnostics.str(), HasSubstr(device.path() + c.expected)) << c.what;
    }
  }
}

TEST(SerialPortWrite, SucceedsOnlyWithTheRightAcknowledgementInTime) {
  // In the shorted-pin case, 0x44 and 0x40 differ only in 0x04, hence "bit(s) 2". "A4" has one
  // digit, so it is no acknowledgement. "L" in place of "A" marks a board that had dropped its
  // lines.
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> onWrite;
    bool succeeds;
    std::string expected;
  } cases[] = {
      {"acknowledged", Echo, true, ""},
      {"a late identification comes first",
       [](const std::string& line) { return kIdentification + Echo(line); }, true, ""},
      {"no acknowledgement", [](const std::string&) { return std::string(); }, false,
       "did not acknowledge the write of 0x44 within 300 ms"},
      {"a malformed acknowledgement", [](const std::string&) { return std::string("A4\nOK\n"); }, false,
       "did not acknowledge the write of 0x44"},
      {"a shorted pin reads back low", [](const std::string&) { return std::string("A40\n"); }, false,
       "reads 0x40 on its pins after a write of 0x44; check the wiring of data bit(s) 2 for a short"},
      {"after a link loss", [](const std::string& line) { return "L" + line.substr(1) + "\n"; }, false,
       "had dropped the lines after 1000 ms without hearing from this computer"},
  };
  for (const auto& c : cases) {
    // Firmware answers "?", so every case opens; only the reply to "W44" differs.
    FakeDevice device(Firmware(c.onWrite));
    std::ostringstream diagnostics;
    SerialPort port(device.path(), diagnostics, Quick());
    ASSERT_TRUE(port.open()) << diagnostics.str();
    EXPECT_EQ(port.write(0x44), c.succeeds) << c.what;
    if (c.succeeds) {
      // A successful write leaves the diagnostics empty, even when a stray identification line
      // came before the acknowledgement.
      EXPECT_EQ(diagnostics.str(), "") << c.what;
    } else {
      EXPECT_THAT(diagnostics.str(), HasSubstr("on " + device.path())) << c.what;
      EXPECT_THAT(diagnostics.str(), HasSubstr(c.expected)) << c.what;
    }
  }
}

// Each byte goes out once per write, and nothing else but the identification
// and keep-alives.
TEST(SerialPortWrite, SendsOneCommandPerWriteAndKeepAlivesWhileIdle) {
  FakeDevice device(Firmware(Echo));
  std::ostringstream diagnostics;
  SerialTimings timings = Quick();
  // A 20 ms interval makes two "K" lines arrive quickly; the loop below gives up after 5 s.
  timings.keepAliveInterval = 20ms;
  SerialPort port(device.path(), diagnostics, timings);
  ASSERT_TRUE(port.open()) << diagnostics.str();
  EXPECT_TRUE(port.write(0x04));
  EXPECT_TRUE(port.write(0xFF));
  const auto giveUp = std::chrono::steady_clock::now() + 5s;
  auto keptAlive = [&] {
    const auto lines = device.received();
    return std::count(lines.begin(), lines.end(), "K") >= 2;
  };
  while (!keptAlive() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
  port.close();
  std::vector<std::string> writes;
  for (const std::string& line : device.received())
    if (line[0] == 'W') writes.push_back(line);
  // The wait loop can end by timing out, so the keep-alives are checked again here.
  EXPECT_TRUE(keptAlive());
  // The identification request must precede any other traffic.
  EXPECT_EQ(device.received().front(), "?");
  // Exactly one command per write, in order and in uppercase hex: 0x04 is "W04", 0xFF is "WFF".
  EXPECT_THAT(writes, testing::ElementsAre("W04", "WFF"));
  EXPECT_EQ(diagnostics.str(), "");
}

}  // namespace
