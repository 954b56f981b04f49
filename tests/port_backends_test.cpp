// The ppdev and direct-I/O backends over a recording fake of their system
// calls, the data register reaching them from the port choice, the port
// record, and the port trace.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <map>
#include <sstream>

#include "io/direct_io_port.h"
#include "io/port_stack.h"
#include "io/ppdev_port.h"
#include "io/recording_port.h"
#include "io/vcd_trace.h"
#include "io/virtual_time.h"

namespace {

// Stands in for the system calls. Each call is recorded as one text line in log, in call order.
// Any operation named in failures answers -1 and sets its errno. A successful open always gives
// descriptor 7, which is why every expected log names fd 7.
class FakeSystemCalls : public SystemCalls {
 public:
  std::vector<std::string> log;
  // Keys are "open", "ioperm", or an ioctl request name as name() spells it, for example
  // "PPCLAIM".
  std::map<std::string, int> failures;  // Operation name -> errno it fails with.
  // readLine answers from this map by exact path and gives nullopt for any other path, so a
  // missing /proc entry is simply left out of the map.
  std::map<std::string, std::string> files;
  std::map<std::string, std::vector<std::string>> directories;

  int open(const std::string& path, int& error) override {
    log.push_back("open " + path);
    return fails("open", error) ? -1 : 7;
  }
  int ioctl(int fd, unsigned long request, void* argument, int& error) override {
    std::string entry = "ioctl " + std::to_string(fd) + " " + name(request);
    // The byte for PPWDATA and the direction for PPDATADIR are logged in decimal. Writing 0x34
    // logs "PPWDATA 52", and direction 0 logs "PPDATADIR 0".
    if (request == PPWDATA) entry += " " + std::to_string(*static_cast<unsigned char*>(argument));
    if (request == PPDATADIR) entry += " " + std::to_string(*static_cast<int*>(argument));
    log.push_back(entry);
    return fails(name(request), error) ? -1 : 0;
  }
  void close(int fd) override { log.push_back("close " + std::to_string(fd)); }
  std::optional<std::string> readLine(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  // operator[] makes an unlisted directory answer an empty list.
  std::vector<std::string> listDirectory(const std::string& path) override { return directories[path]; }
  int ioperm(unsigned long port, unsigned long count, int on, int& error) override {
    log.push_back("ioperm " + std::to_string(port) + " " + std::to_string(count) + " " + std::to_string(on));
    return fails("ioperm", error) ? -1 : 0;
  }
  void outb(std::uint8_t value, std::uint16_t port) override {
    log.push_back("outb " + std::to_string(value) + " " + std::to_string(port));
  }

 private:
  bool fails(const std::string& operation, int& error) {
    const auto found = failures.find(operation);
    if (found == failures.end()) return false;
    error = found->second;
    return true;
  }
  // Any request not listed becomes "?", so an unexpected ioctl still shows in the log.
  static std::string name(unsigned long request) {
    switch (request) {
      case PPEXCL: return "PPEXCL";
      case PPCLAIM: return "PPCLAIM";
      case PPRELEASE: return "PPRELEASE";
      case PPDATADIR: return "PPDATADIR";
      case PPWDATA: return "PPWDATA";
    }
    return "?";
  }
};

class PpdevTest : public ::testing::Test {
 protected:
  FakeSystemCalls system;
  std::ostringstream diagnostics;
  void SetUp() override {
    // parport0 has base 632 and parport1 has base 888; the first tab-separated number is the one
    // matched. "default" has no base-addr entry, so reading it gives nullopt.
    system.directories["/proc/sys/dev/parport"] = {"default", "parport0", "parport1"};
    system.files["/proc/sys/dev/parport/parport0/base-addr"] = "632\t1656";
    system.files["/proc/sys/dev/parport/parport1/base-addr"] = "888\t1912";
  }
};

}  // namespace

TEST_F(PpdevTest, ClaimsThePortAt888WritesAndReleases) {
  // An empty device path makes the port look up its device by address. Address 888 matches
  // parport1, so the open goes to /dev/parport1.
  PpdevPort port(system, "", 888, diagnostics);
  port.close();  // Before anything is open: no harm, no call.
  EXPECT_TRUE(system.log.empty());
  EXPECT_TRUE(port.open());
  EXPECT_TRUE(port.write(0x34));
  port.close();
  port.close();
  // The expected order is open, exclusive access, claim, data direction 0, and the write of 0x34
  // as 52. Release and close appear once, though close is called twice after the open.
  EXPECT_EQ(system.log, (std::vector<std::string>{"open /dev/parport1", "ioctl 7 PPEXCL", "ioctl 7 PPCLAIM",
                                                  "ioctl 7 PPDATADIR 0", "ioctl 7 PPWDATA 52",
                                                  "ioctl 7 PPRELEASE", "close 7"}));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(PpdevTest, EachFailureAnswersFalseAndSaysWhatToDo) {
  // Each case fails one step. `closes` says whether the descriptor was already open and must be
  // closed after the failure; when open itself fails there is nothing to close.
  const struct {
    const char* operation;
    const char* says;
    int error;
    bool closes;
  } cases[] = {
      {"open", "lp group", EACCES, false},
      {"open", "modprobe parport_pc ppdev", ENOENT, false},
      {"PPEXCL", "another program holds the port", EBUSY, true},
      {"PPCLAIM", "another program holds the port", EBUSY, true},
      {"PPDATADIR", "PPDATADIR", EINVAL, true},
  };
  for (const auto& c : cases) {
    system.log.clear();
    system.failures = {{c.operation, c.error}};
    diagnostics.str("");
    PpdevPort port(system, "/dev/parport0", 888, diagnostics);
    EXPECT_FALSE(port.open()) << c.operation;
    EXPECT_NE(diagnostics.str().find("/dev/parport0"), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(c.says), std::string::npos) << diagnostics.str();
    // The last log entry is "close 7" only when the failure came after a successful open.
    EXPECT_EQ(system.log.back() == "close 7", c.closes) << c.operation;
    // After any failed open, write must answer false too.
    EXPECT_FALSE(port.write(1));
  }
}

TEST_F(PpdevTest, NoPortAt888AndAFailedWrite) {
  // Moving parport1's base to 956 leaves no port at 888. The lookup fails before any open, so
  // nothing is logged.
  system.files["/proc/sys/dev/parport/parport1/base-addr"] = "956\t1980";
  PpdevPort missing(system, "", 888, diagnostics);
  EXPECT_FALSE(missing.open());
  EXPECT_NE(diagnostics.str().find("no parallel port at address 888"), std::string::npos);
  EXPECT_TRUE(system.log.empty());

  PpdevPort port(system, "/dev/parport0", 888, diagnostics);
  ASSERT_TRUE(port.open());
  // Only the data write fails here; the open already succeeded. The message names the request that
  // failed.
  system.failures = {{"PPWDATA", EIO}};
  EXPECT_FALSE(port.write(5));
  EXPECT_NE(diagnostics.str().find("PPWDATA"), std::string::npos);
}

// The address looked for is the one the port was built with, not a fixed 888.
TEST_F(PpdevTest, LooksForThePortWhoseBaseIsItsAddress) {
  const struct {
    std::int16_t address;
    const char* opens;
  } cases[] = {{888, "open /dev/parport1"}, {632, "open /dev/parport0"}};
  for (const auto& c : cases) {
    system.log.clear();
    // For 632 the lookup must land on parport0, not on a fixed 888.
    PpdevPort port(system, "", c.address, diagnostics);
    ASSERT_TRUE(port.open()) << c.address << ": " << diagnostics.str();
    EXPECT_EQ(system.log.front(), c.opens);
  }
  // No fake port has base 956, so this open fails and names that address.
  PpdevPort missing(system, "", 956, diagnostics);
  EXPECT_FALSE(missing.open());
  EXPECT_NE(diagnostics.str().find("no parallel port at address 956"), std::string::npos)
      << diagnostics.str();
}

TEST(DirectIo, GrantsWritesAndRevokes) {
  FakeSystemCalls system;
  std::ostringstream diagnostics;
  // A default DataRegister gives base 888 and width 1, as the expected "ioperm 888 1 1" shows.
  DirectIoPort port(system, DataRegister{}, diagnostics);
  // Before the grant, the write is refused without calling outb; the log starts with the ioperm.
  EXPECT_FALSE(port.write(4));  // Not granted yet.
  EXPECT_TRUE(port.open());
  EXPECT_TRUE(port.write(0x44));
  port.close();
  // 0x44 is logged as 68. Close revokes the same single byte it granted.
  EXPECT_EQ(system.log, (std::vector<std::string>{"ioperm 888 1 1", "outb 68 888", "ioperm 888 1 0"}));

  // The same port is reopened with ioperm failing. EPERM and ENOSYS each lead to their own hint in
  // the diagnostics.
  for (const auto& [error, says] :
       {std::pair{EPERM, "setcap cap_sys_rawio+ep"}, std::pair{ENOSYS, "no port I/O"}}) {
    system.failures = {{"ioperm", error}};
    diagnostics.str("");
    EXPECT_FALSE(port.open());
    EXPECT_NE(diagnostics.str().find(says), std::string::npos) << diagnostics.str();
  }
}

// The grant covers the register it was built with, and the byte goes there.
TEST(DirectIo, UsesTheRegisterItWasBuiltWith) {
  // The second DataRegister field is the width. It becomes ioperm's count, while outb always goes
  // to the base. 0x81 is logged as 129.
  const struct {
    DataRegister at;
    std::vector<std::string> log;
    const char* refusal;
  } cases[] = {
      {{632, 1}, {"ioperm 632 1 1", "outb 129 632", "ioperm 632 1 0"}, "direct port I/O at 632 refused"},
      {{956, 2}, {"ioperm 956 2 1", "outb 129 956", "ioperm 956 2 0"}, "direct port I/O at 956 refused"},
  };
  for (const auto& c : cases) {
    FakeSystemCalls system;
    std::ostringstream diagnostics;
    DirectIoPort port(system, c.at, diagnostics);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write(0x81));
    port.close();
    EXPECT_EQ(system.log, c.log);
    system.failures = {{"ioperm", EPERM}};
    EXPECT_FALSE(port.open());
    EXPECT_NE(diagnostics.str().find(c.refusal), std::string::npos) << diagnostics.str();
  }
}

// --port io and --port ppdev get the choice's data register through the stack.
TEST_F(PpdevTest, TheStackBuildsBothParallelPortsOnTheChoicesRegister) {
  VirtualTime time(LocalDateTime{2005, 1, 12, 12, 0, 0, 0});
  const struct {
    PortChoice::Backend backend;
    std::vector<std::string> log;
  } cases[] = {
      {PortChoice::Backend::DirectIo, {"ioperm 632 1 1", "outb 5 632"}},
      {PortChoice::Backend::Ppdev,
       {"open /dev/parport0", "ioctl 7 PPEXCL", "ioctl 7 PPCLAIM", "ioctl 7 PPDATADIR 0",
        "ioctl 7 PPWDATA 5"}},
  };
  for (const auto& c : cases) {
    system.log.clear();
    PortStack::Settings settings;
    settings.choice.backend = c.backend;
    // Both backends get register {632, 1} from the choice. Direct I/O grants 632 itself, and ppdev
    // finds parport0 because its base is 632.
    settings.choice.dataRegister = {632, 1};
    std::string error;
    auto stack = PortStack::Make(settings, time, system, diagnostics, error);
    ASSERT_NE(stack, nullptr) << error;
    ASSERT_TRUE(stack->output().open()) << diagnostics.str();
    EXPECT_TRUE(stack->output().write(5));
    // Nothing closes the stack here, so each expected log ends at the write.
    EXPECT_EQ(system.log, c.log);
  }
}

// The record shows each write going to the register it was built with,
// whatever carries the lines.
TEST(PortRecord, ShowsTheRegisterItWasBuiltWith) {
  VirtualTime time(LocalDateTime{2005, 1, 12, 12, 0, 0, 0});
  FakeSystemCalls system;
  std::ostringstream diagnostics;
  DirectIoPort lines(system, DataRegister{}, diagnostics);
  // The record is built with {956, 2}, while the lines beneath it write to the default 888. The
  // record reports the address and width it was given, and the real outb still goes to 888.
  RecordingPort record(time, lines, DataRegister{956, 2});
  ASSERT_TRUE(record.open());
  EXPECT_TRUE(record.write(0x44));
  ASSERT_EQ(record.calls().size(), 2u);
  // Entry 0 is the open, so entry 1 is the write.
  const PortCall& call = record.calls()[1];
  EXPECT_EQ(call.function, PortCall::Function::Write);
  EXPECT_EQ(call.address, 956);
  EXPECT_EQ(call.value, 0x44);
  EXPECT_EQ(call.width, 2);
  EXPECT_TRUE(call.result);
  EXPECT_EQ(system.log.back(), "outb 68 888");
}

TEST(VcdTrace, RecordsLineChangesWithIncreasingTimes) {
  std::ostringstream out;
  {
    VcdTrace trace(out, false);
    using std::chrono::microseconds;
    trace.write(microseconds(50000), 4);
    trace.write(microseconds(50000), 20);  // Same instant: moved 1 us on.
    trace.write(microseconds(60000), 20);  // No change: nothing written.
    trace.write(microseconds(70000), 0);
  }
  const std::string text = out.str();
  EXPECT_NE(text.find("$timescale 1 us $end"), std::string::npos);
  EXPECT_NE(text.find("$var wire 1 ! D0 $end"), std::string::npos);
  // The cut starts at the end of the header, so only the timed changes are compared. Value 4
  // raises one line. 20 keeps that line and raises a second, so only the new line shows at the
  // moved time 50001. Value 0 at 70000 lowers both.
  const std::string changes = text.substr(text.find("$end\n#50000"));
  EXPECT_EQ(changes, "$end\n#50000\n1#\n#50001\n1%\n#70000\n0#\n0%\n#70001\n");
}
