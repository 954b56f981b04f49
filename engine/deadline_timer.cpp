/*
 * Wraps a timerfd on the monotonic clock. start arms it on an absolute grid, take reads how many
 * deadlines have passed and moves its own copy of the grid to match, and stop disarms it.
 */
#include "engine/deadline_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
timespec ToTimespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  // Splits the duration into whole seconds and the nanoseconds left over, because a timespec keeps
  // its nanoseconds below one second: 1.5 s becomes {1, 500000000}.
  return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}
}  // namespace

DeadlineTimer::DeadlineTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (fd_ < 0)
    throw std::runtime_error(std::string("cannot create the step timer (timerfd_create): ") +
                             std::strerror(errno) + "; raise the open-file limit (ulimit -n)");
}

DeadlineTimer::~DeadlineTimer() { ::close(fd_); }

void DeadlineTimer::start(std::chrono::nanoseconds period) {
  period_ = period;
  // steady_clock counts on CLOCK_MONOTONIC, the timerfd's clock, so the time since its epoch
  // serves as the absolute first deadline.
  next_ = std::chrono::steady_clock::now() + period;
  itimerspec schedule{};
  schedule.it_interval = ToTimespec(period);
  schedule.it_value = ToTimespec(next_.time_since_epoch());
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &schedule, nullptr) != 0)
    throw std::runtime_error(std::string("cannot start the step timer (timerfd_settime): ") +
                             std::strerror(errno));
}

void DeadlineTimer::stop() {
  const itimerspec off{};
  // A zeroed value disarms the timer.
  timerfd_settime(fd_, 0, &off, nullptr);
}

DeadlineTimer::Passed DeadlineTimer::take() {
  std::uint64_t count = 0;
  // The fd does not block, so when no deadline has passed the read fails and take returns an empty
  // Passed, leaving next_ as it was.
  if (::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count) || count == 0) return {};
  // The deadlines taken are next_, next_ + period and so on: a count of 3, with next_ at 100 ms
  // and a period of 50 ms, gives 200 ms as the latest and 250 ms as the new next_.
  const TimePoint latest = next_ + period_ * static_cast<long long>(count - 1);
  next_ = latest + period_;
  return {count, latest};
}
