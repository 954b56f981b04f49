#pragma once
// A periodic timer on absolute deadlines of the monotonic clock (a timerfd
// with TFD_TIMER_ABSTIME): the grid start + k * period is the kernel's, so a
// late wake-up delays one tick and never the ones after it (no drift).
#include <chrono>
#include <cstdint>

class DeadlineTimer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;  // CLOCK_MONOTONIC on Linux.

  DeadlineTimer();
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  // Deadlines every `period`, the first one period from now.
  void start(std::chrono::nanoseconds period);
  void stop();
  // Readable (POLLIN) once a deadline has passed.
  int fd() const { return fd_; }

  struct Passed {
    std::uint64_t count = 0;  // Deadlines passed since the last take (0: none).
    TimePoint latest{};       // The latest of them.
  };
  // The deadlines passed since the last take; never blocks.
  Passed take();

 private:
  int fd_;
  std::chrono::nanoseconds period_{};
  TimePoint next_{};  // The first deadline not yet taken.
};
