#pragma once
// The firmware running on a simulated ATmega328P (avr_board_sim) in a child
// process: its UART is a pseudo-terminal that SerialPort can open like a real
// board, and every change of its eight output lines is collected here.
#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimulatedBoard {
 public:
  struct Change {
    std::uint8_t lines = 0;
    std::chrono::microseconds simulatedTime{};  // Since the simulated reset.
  };

  // Starts the simulator, which ends itself after `limit` of wall-clock time
  // whatever happens to this process. pty() is empty if it did not start.
  explicit SimulatedBoard(std::chrono::seconds limit = std::chrono::seconds(120));
  ~SimulatedBoard();
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  // The pseudo-terminal the board's UART is wired to, e.g. /dev/pts/3.
  const std::string& pty() const { return pty_; }
  // Every change of the lines so far, in order.
  std::vector<Change> changes() const;
  // Waits until at least `count` changes were seen; false after `timeout`.
  bool waitForChanges(std::size_t count, std::chrono::milliseconds timeout) const;
  // Everything the simulator printed, for failure messages.
  std::string output() const;

 private:
  void readOutput(int fd);

  pid_t child_ = -1;
  std::string pty_;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Change> changes_;
  std::string output_;
  bool ptyKnown_ = false;
  bool ended_ = false;
};
