// The crash test: a child process saves numbered states in a loop through the
// keeper's writer and is killed with SIGKILL at a random moment, a few hundred
// times within a minute. Every time, the file must parse and hold exactly one
// of the states written: the last one before the kill, or one just before it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

#include "tests/persist/kept_run.h"
#include "tests/persist/saved_states.h"

namespace {

constexpr int kRounds = 300;
constexpr auto kTimeLimit = std::chrono::seconds(60);
constexpr long kStatesPerRound = 1'000'000'000;

// Starts the saving child; returns its pid once it has said "ready", or -1.
pid_t StartSaving(const std::string& file, long first) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::execl(STATE_SAVE_LOOP, STATE_SAVE_LOOP, file.c_str(), std::to_string(first).c_str(), nullptr);
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  pollfd ready{pipeEnds[0], POLLIN, 0};
  char byte = 0;
  const bool started = ::poll(&ready, 1, 10'000) == 1 && ::read(pipeEnds[0], &byte, 1) == 1;
  ::close(pipeEnds[0]);
  if (!started) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(StateCrashTest, AKillAtAnyMomentLeavesOneOfTheStatesWrittenWhole) {
  // On the build tree's disk, where the syncs are real (TMPDIR may be tmpfs).
  StateFolder folder(".");
  const std::string file = folder.file();
  Write(file, StateFileText(NumberedState(0)));

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 10000);
  const auto start = std::chrono::steady_clock::now();
  long previous = 0, statesWritten = 0;
  int kills = 0;
  for (int round = 1; round <= kRounds && std::chrono::steady_clock::now() - start < kTimeLimit; ++round) {
    const long first = round * kStatesPerRound;
    const pid_t child = StartSaving(file, first);
    ASSERT_GT(child, 0) << "the saving child did not start (seed " << seed << ")";
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended on its own (status " << status << "): it could not save";
    ++kills;

    const ParsedState parsed = ParseStateFile(Contents(file));
    ASSERT_EQ(parsed.verdict, ParsedState::Verdict::Valid)
        << "round " << round << " (seed " << seed << "): " << parsed.problem;
    const long n = std::stol(parsed.entries.at("sim").state.targetHorizontal[0]);
    // At least the child's first state was written ("ready" came after it).
    ASSERT_TRUE(n >= first && n < first + kStatesPerRound)
        << "round " << round << " holds state " << n << ", the file before was state " << previous;
    ASSERT_EQ(parsed.entries, NumberedState(n)) << "round " << round << ": state " << n << " is not whole";
    statesWritten += n - first + 1;
    previous = n;
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A kill before the rename leaves the one temporary file, never more.
  int leftovers = 0;
  for (const std::string& name : folder.names()) {
    EXPECT_TRUE(name == "state.json" || name == "state.json.saving") << name;
    leftovers += name != "state.json";
  }
  std::printf(
      "crash test: %d kills in %.1f s, at least %ld states written, each file read back whole; temporary "
      "files left behind: %d (seed %u)\n",
      kills, seconds, statesWritten, leftovers, seed);
  RecordProperty("kills", kills);
  RecordProperty("leftover_temporary_files", leftovers);
}

}  // namespace
