// The real program in the batch mode, driving the real firmware on the
// simulated Uno through --port serial: its port record is the golden one,
// byte for byte, and the board's pins go through every byte the program wrote
// (its --trace) in order. What carries the lines must not show in the record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firmware/sim/simulated_board.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
// Line states as numbers, so that a failure prints them legibly.
using Bytes = std::vector<int>;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The port record: the lines that start with "port ".
std::vector<std::string> PortRecord(const std::string& output) {
  std::vector<std::string> record;
  for (const std::string& line : Lines(output))
    if (line.rfind("port ", 0) == 0) record.push_back(line);
  return record;
}

// What the lines went through: each byte that differs from the one before,
// starting from all low (as the board and the trace do).
Bytes Changes(const Bytes& bytes) {
  Bytes changes;
  int lines = 0;
  for (const int byte : bytes) {
    if (byte != lines) changes.push_back(byte);
    lines = byte;
  }
  return changes;
}

// The bytes of the record's accepted writes ("port T SetPortVal 888 V 1 1").
Bytes RecordedBytes(const std::vector<std::string>& record) {
  Bytes bytes;
  for (const std::string& line : record) {
    std::istringstream words(line);
    std::string port, time, function;
    int address = 0, value = 0, width = 0, result = 0;
    if (words >> port >> time >> function >> address >> value >> width >> result &&
        function == "SetPortVal" && result == 1)
      bytes.push_back(value & 0xFF);
  }
  return bytes;
}

// The line states a VCD from --trace goes through, one per time stamp with a
// change (VcdTrace writes only changes, wire '!' + n for Dn).
Bytes TracedChanges(const std::string& vcd) {
  Bytes states;
  int lines = 0;
  bool changed = false;
  bool definitions = true;
  for (const std::string& line : Lines(vcd)) {
    if (definitions) {
      definitions = line.find("$enddefinitions") == std::string::npos;
      continue;
    }
    if (line.size() == 2 && (line[0] == '0' || line[0] == '1') && line[1] >= '!' && line[1] <= '(') {
      const int bit = 1 << (line[1] - '!');
      const int next = line[0] == '1' ? (lines | bit) : (lines & ~bit);
      changed = changed || next != lines;
      lines = next;
    } else if (!line.empty() && line[0] == '#') {
      if (changed) states.push_back(lines);
      changed = false;
    }
  }
  if (changed) states.push_back(lines);
  return states;
}

struct ProgramRun {
  int exitCode = -1;  // -1: killed at the time limit, or could not start.
  std::string out;
  std::string err;
};

// Runs the program with standard output and error in files, bounded in time.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& work) {
  const std::string outPath = work / "stdout", errPath = work / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  ProgramRun run;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "cannot start " + arguments[0];
    return run;
  }
  // The run takes well under a second; the limit only ends a hang.
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      run.err = "killed after 60 s\n";
      return run;
    }
    std::this_thread::sleep_for(10ms);
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

class GoldenOverBoard : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(board_.pty().empty()) << board_.output();
    char pattern[] = "/tmp/stepper-golden-board-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    work_ = pattern;
  }
  void TearDown() override {
    if (!work_.empty()) std::filesystem::remove_all(work_);
  }

  SimulatedBoard board_;
  std::filesystem::path work_;
};

TEST_F(GoldenOverBoard, TheRecordIsTheGoldenOneAndThePinsFollowEveryWrite) {
  const std::string golden = std::string(STEPPER_GOLDEN_DIR) + "/target_b";
  const std::string trace = work_ / "trace.vcd";
  setenv("LC_ALL", "C", 1);
  const ProgramRun run = RunProgram(
      {STEPPER_PANEL, "--script", golden + ".script", "--port", "serial:" + board_.pty(), "--trace", trace},
      work_);
  ASSERT_EQ(run.exitCode, 0) << run.err << board_.output();
  EXPECT_EQ(run.err, "");

  // The port record is the golden one: the same opening, the same writes at
  // the same virtual times, all accepted.
  const std::string expected = ReadFile(golden + ".expected");
  const std::vector<std::string> record = PortRecord(run.out);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record, PortRecord(expected));
  // And nothing else the script shows differs either.
  EXPECT_EQ(run.out + "exit 0\n", expected);

  // The trace has every write of the run (the record shows only those before
  // the script's last "port"): the recorded ones come first.
  const Bytes traced = TracedChanges(ReadFile(trace));
  const Bytes recorded = Changes(RecordedBytes(record));
  ASSERT_GE(traced.size(), recorded.size());
  EXPECT_EQ(Bytes(traced.begin(), traced.begin() + static_cast<long>(recorded.size())), recorded);

  // The pins went through the same bytes in the same order. After the panel
  // closed the port, the board's link watchdog may already have dropped
  // the lines: at most one more change, to all low.
  ASSERT_TRUE(board_.waitForChanges(traced.size(), 20s)) << board_.output();
  Bytes pins;
  for (const SimulatedBoard::Change& change : board_.changes()) pins.push_back(change.lines);
  ASSERT_GE(pins.size(), traced.size());
  EXPECT_EQ(Bytes(pins.begin(), pins.begin() + static_cast<long>(traced.size())), traced);
  const Bytes after(pins.begin() + static_cast<long>(traced.size()), pins.end());
  EXPECT_TRUE(after.empty() || after == Bytes{0}) << board_.output();
}

}  // namespace
