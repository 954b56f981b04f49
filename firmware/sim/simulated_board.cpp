#include "firmware/sim/simulated_board.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

extern char** environ;

SimulatedBoard::SimulatedBoard(std::chrono::seconds limit) {
  int pipeEnds[2];
  // On failure child_ stays -1 and pty() stays empty; the dup2 below gives the child a stdout
  // without close-on-exec, while both pipe ends stay closed in it.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  const std::string seconds = std::to_string(limit.count());
  const char* program = STEPPER_BOARD_SIM;
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(STEPPER_FIRMWARE_ELF),
                  const_cast<char*>(seconds.c_str()), nullptr};
  const int spawned = ::posix_spawn(&child_, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    child_ = -1;
    ::close(pipeEnds[0]);
    return;
  }
  reader_ = std::thread([this, fd = pipeEnds[0]] { readOutput(fd); });
  std::unique_lock lock(mutex_);
  // After ten seconds without a pty line, construction returns anyway with pty() empty.
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ptyKnown_ || ended_; });
}

SimulatedBoard::~SimulatedBoard() {
  if (child_ > 0) {
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();  // The pipe ends with the child.
}

void SimulatedBoard::readOutput(int fd) {
  FILE* stream = ::fdopen(fd, "r");
  char text[256];
  while (stream && std::fgets(text, sizeof text, stream)) {
    const std::string line(text);
    std::lock_guard lock(mutex_);
    output_ += line;
    unsigned lines = 0;
    unsigned long long time = 0;
    char name[128];
    // A line that matches neither pattern is only kept in output_.
    if (std::sscanf(text, "lines 0x%2X at %llu us", &lines, &time) == 2) {
      changes_.push_back({static_cast<std::uint8_t>(lines), std::chrono::microseconds(time)});
    } else if (!ptyKnown_ && std::sscanf(text, "pty %127s", name) == 1) {
      pty_ = name;
      ptyKnown_ = true;
    }
    changed_.notify_all();
  }
  if (stream) std::fclose(stream);
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::vector<SimulatedBoard::Change> SimulatedBoard::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

bool SimulatedBoard::waitForChanges(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return changes_.size() >= count || ended_; }) &&
         changes_.size() >= count;
}

std::string SimulatedBoard::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}
