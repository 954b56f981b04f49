#pragma once
// A token bucket: `rate` calls a second on average, `burst` at once.
#include <QElapsedTimer>
#include <algorithm>

class RateLimiter {
 public:
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) { clock_.start(); }

  bool take() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

 private:
  double rate_, burst_, tokens_;
  double last_ = 0;
  QElapsedTimer clock_;
};
