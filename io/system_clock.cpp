/*
 * Reads the machine's wall clock as local calendar fields, and measures monotonic time elapsed
 * since start_.
 */
#include "io/system_clock.h"

#include <ctime>

LocalDateTime SystemClock::localNow() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The milliseconds are taken from the same reading as the seconds, as whole milliseconds since
  // the epoch modulo 1000.
  const auto millisecond = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(millisecond)};
}

std::chrono::microseconds SystemClock::sinceStart() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_);
}
