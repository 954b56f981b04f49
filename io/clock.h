#pragma once
// Time as the controller reads it: the local wall clock for the clock fields
// and a monotonic count for everything that measures a duration.
#include <chrono>

#include "model/local_date_time.h"

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime localNow() const = 0;
  // Monotonic time since the program started; never jumps at midnight or
  // when the wall clock is set.
  virtual std::chrono::microseconds sinceStart() const = 0;
};
