#pragma once
#include <chrono>

#include "io/clock.h"

// The machine's clock: local wall-clock time, and a monotonic count from the
// moment this object was made.
class SystemClock : public Clock {
 public:
  LocalDateTime localNow() const override;
  std::chrono::microseconds sinceStart() const override;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
