// SerialPort driving the real firmware on a simulated ATmega328P: the bytes a
// move writes come out on the pins in order, and the link watchdog drops the
// lines when the host falls silent but never while it keeps the link alive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "firmware/protocol.h"
#include "firmware/sim/simulated_board.h"
#include "io/serial/serial_port.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// The simulator shares two cores with other builds: generous deadlines, which
// only ever lengthen a failing test.
SerialTimings ForSimulator() {
  SerialTimings timings;
  timings.bootWait = 20s;
  timings.ackDeadline = 5s;
  return timings;
}

// The bytes a golden batch script wrote to the port, in order.
std::vector<std::uint8_t> GoldenWrites(const std::string& name) {
  std::ifstream expected(std::string(STEPPER_GOLDEN_DIR) + "/" + name + ".expected");
  std::vector<std::uint8_t> bytes;
  std::string line;
  while (std::getline(expected, line)) {
    std::istringstream words(line);
    std::string port, time, function;
    int address = 0, value = 0;
    if (words >> port >> time >> function >> address >> value && port == "port" && function == "SetPortVal")
      bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

std::vector<std::uint8_t> Lines(const std::vector<SimulatedBoard::Change>& changes) {
  std::vector<std::uint8_t> lines;
  lines.reserve(changes.size());
  for (const auto& change : changes) lines.push_back(change.lines);
  return lines;
}

class SimulatedBoardTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(board_.pty().empty()) << board_.output(); }

  SimulatedBoard board_;
  std::ostringstream diagnostics_;
};

TEST_F(SimulatedBoardTest, TheBytesOfAMoveComeOutOnThePinsInOrder) {
  const std::vector<std::uint8_t> written = GoldenWrites("stop_during_leg");
  ASSERT_GE(written.size(), 10U);
  SerialPort port(board_.pty(), diagnostics_, ForSimulator());
  ASSERT_TRUE(port.open()) << diagnostics_.str() << board_.output();
  for (const std::uint8_t byte : written) ASSERT_TRUE(port.write(byte)) << diagnostics_.str();

  // The pins change only when the byte does (they start low).
  std::vector<std::uint8_t> expected;
  std::uint8_t previous = 0;
  for (const std::uint8_t byte : written) {
    if (byte != previous) expected.push_back(byte);
    previous = byte;
  }
  board_.waitForChanges(expected.size(), 10s);
  EXPECT_EQ(Lines(board_.changes()), expected);
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(SimulatedBoardTest, ALinkWatchdogDropsTheLinesOfASilentHost) {
  SerialTimings silent = ForSimulator();
  silent.keepAliveInterval = 0ms;  // The host's keep-alives stop, as in a crash.
  SerialPort port(board_.pty(), diagnostics_, silent);
  ASSERT_TRUE(port.open()) << diagnostics_.str() << board_.output();
  ASSERT_TRUE(port.write(0x11)) << diagnostics_.str();
  ASSERT_TRUE(board_.waitForChanges(2, 20s)) << board_.output();
  const auto changes = board_.changes();
  EXPECT_EQ(changes[1].lines, 0);
  // Simulated time is exact: the documented timeout after the last command.
  const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(changes[1].simulatedTime -
                                                                             changes[0].simulatedTime);
  EXPECT_GE(silence.count(), STEPPER_LINK_TIMEOUT_MS);
  EXPECT_LE(silence.count(), STEPPER_LINK_TIMEOUT_MS + 2);

  // The next write sets the lines again but fails: steps may have been lost.
  EXPECT_FALSE(port.write(0x22));
  EXPECT_THAT(diagnostics_.str(), HasSubstr("had dropped the lines"));
  ASSERT_TRUE(board_.waitForChanges(3, 20s)) << board_.output();
  EXPECT_EQ(board_.changes()[2].lines, 0x22);
}

TEST_F(SimulatedBoardTest, AClosedSessionLetsTheLinesDropAndTheNextStartsClean) {
  {
    SerialPort port(board_.pty(), diagnostics_, ForSimulator());
    ASSERT_TRUE(port.open()) << diagnostics_.str() << board_.output();
    ASSERT_TRUE(port.write(0x48)) << diagnostics_.str();
    port.close();
  }
  ASSERT_TRUE(board_.waitForChanges(2, 20s)) << board_.output();
  EXPECT_EQ(board_.changes()[1].lines, 0);

  SerialPort again(board_.pty(), diagnostics_, ForSimulator());
  ASSERT_TRUE(again.open()) << diagnostics_.str();
  EXPECT_TRUE(again.write(0x84)) << diagnostics_.str();
  EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(SimulatedBoardTest, KeepAlivesHoldTheLinesWhileNoWritesGoOut) {
  SerialPort port(board_.pty(), diagnostics_, ForSimulator());
  ASSERT_TRUE(port.open()) << diagnostics_.str() << board_.output();
  ASSERT_TRUE(port.write(0x11)) << diagnostics_.str();
  std::this_thread::sleep_for(std::chrono::milliseconds(STEPPER_LINK_TIMEOUT_MS * 5 / 2));
  // An acknowledgement without the link-loss mark: the lines never dropped.
  EXPECT_TRUE(port.write(0x22)) << diagnostics_.str();
  board_.waitForChanges(2, 10s);
  EXPECT_EQ(Lines(board_.changes()), (std::vector<std::uint8_t>{0x11, 0x22}));
}

}  // namespace
