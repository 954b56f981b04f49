// The ppdev and direct-I/O backends over a recording fake of their system
// calls, and the port trace.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <map>
#include <sstream>

#include "io/direct_io_port.h"
#include "io/ppdev_port.h"
#include "io/vcd_trace.h"

namespace {

class FakeSystemCalls : public SystemCalls {
 public:
  std::vector<std::string> log;
  std::map<std::string, int> failures;  // Operation name -> errno it fails with.
  std::map<std::string, std::string> files;
  std::map<std::string, std::vector<std::string>> directories;

  int open(const std::string& path, int& error) override {
    log.push_back("open " + path);
    return fails("open", error) ? -1 : 7;
  }
  int ioctl(int fd, unsigned long request, void* argument, int& error) override {
    std::string entry = "ioctl " + std::to_string(fd) + " " + name(request);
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
    system.directories["/proc/sys/dev/parport"] = {"default", "parport0", "parport1"};
    system.files["/proc/sys/dev/parport/parport0/base-addr"] = "632\t1656";
    system.files["/proc/sys/dev/parport/parport1/base-addr"] = "888\t1912";
  }
};

}  // namespace

TEST_F(PpdevTest, ClaimsThePortAt888WritesAndReleases) {
  PpdevPort port(system, "", diagnostics);
  port.close();  // Before anything is open: no harm, no call.
  EXPECT_TRUE(system.log.empty());
  EXPECT_TRUE(port.open());
  EXPECT_TRUE(port.write(888, 0x1234, 1));  // The low byte goes out.
  port.close();
  port.close();
  EXPECT_EQ(system.log, (std::vector<std::string>{"open /dev/parport1", "ioctl 7 PPEXCL", "ioctl 7 PPCLAIM",
                                                  "ioctl 7 PPDATADIR 0", "ioctl 7 PPWDATA 52",
                                                  "ioctl 7 PPRELEASE", "close 7"}));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(PpdevTest, EachFailureAnswersFalseAndSaysWhatToDo) {
  const struct {
    const char* operation;
    int error;
    const char* says;
    bool closes;
  } cases[] = {
      {"open", EACCES, "lp group", false},
      {"open", ENOENT, "modprobe parport_pc ppdev", false},
      {"PPEXCL", EBUSY, "another program holds the port", true},
      {"PPCLAIM", EBUSY, "another program holds the port", true},
      {"PPDATADIR", EINVAL, "PPDATADIR", true},
  };
  for (const auto& c : cases) {
    system.log.clear();
    system.failures = {{c.operation, c.error}};
    diagnostics.str("");
    PpdevPort port(system, "/dev/parport0", diagnostics);
    EXPECT_FALSE(port.open()) << c.operation;
    EXPECT_NE(diagnostics.str().find("/dev/parport0"), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(c.says), std::string::npos) << diagnostics.str();
    EXPECT_EQ(system.log.back() == "close 7", c.closes) << c.operation;
    EXPECT_FALSE(port.write(888, 1, 1));
  }
}

TEST_F(PpdevTest, NoPortAt888AndAFailedWrite) {
  system.files["/proc/sys/dev/parport/parport1/base-addr"] = "956\t1980";
  PpdevPort missing(system, "", diagnostics);
  EXPECT_FALSE(missing.open());
  EXPECT_NE(diagnostics.str().find("no parallel port at address 888"), std::string::npos);
  EXPECT_TRUE(system.log.empty());

  PpdevPort port(system, "/dev/parport0", diagnostics);
  ASSERT_TRUE(port.open());
  system.failures = {{"PPWDATA", EIO}};
  EXPECT_FALSE(port.write(888, 5, 1));
  EXPECT_NE(diagnostics.str().find("PPWDATA"), std::string::npos);
}

TEST(DirectIo, GrantsWritesAndRevokes) {
  FakeSystemCalls system;
  std::ostringstream diagnostics;
  DirectIoPort port(system, diagnostics);
  EXPECT_FALSE(port.write(888, 4, 1));  // Not granted yet.
  EXPECT_TRUE(port.open());
  EXPECT_TRUE(port.write(888, 0x144, 1));
  port.close();
  EXPECT_EQ(system.log, (std::vector<std::string>{"ioperm 888 1 1", "outb 68 888", "ioperm 888 1 0"}));

  for (const auto& [error, says] :
       {std::pair{EPERM, "setcap cap_sys_rawio+ep"}, std::pair{ENOSYS, "no port I/O"}}) {
    system.failures = {{"ioperm", error}};
    diagnostics.str("");
    EXPECT_FALSE(port.open());
    EXPECT_NE(diagnostics.str().find(says), std::string::npos) << diagnostics.str();
  }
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
  const std::string changes = text.substr(text.find("$end\n#50000"));
  EXPECT_EQ(changes, "$end\n#50000\n1#\n#50001\n1%\n#70000\n0#\n0%\n#70001\n");
}
