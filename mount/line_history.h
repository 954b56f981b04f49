#pragma once
// The last few seconds of the port's data lines, for the strip chart: the
// byte before the window and every change inside it.
#include <chrono>
#include <cstdint>
#include <deque>

class LineHistory {
 public:
  explicit LineHistory(std::chrono::microseconds span) : span_(span) {}

  void record(std::chrono::microseconds time, std::uint8_t lines) {
    if (!changes_.empty() && changes_.back().lines == lines) return;
    changes_.push_back({time, lines});
    forget(time);
  }
  // Drops what lies before `now - span`, keeping the state at that moment.
  void forget(std::chrono::microseconds now) {
    while (changes_.size() > 1 && changes_[1].time <= now - span_) changes_.pop_front();
  }

  struct Change {
    std::chrono::microseconds time;
    std::uint8_t lines;
  };
  const std::deque<Change>& changes() const { return changes_; }
  std::chrono::microseconds span() const { return span_; }

 private:
  std::chrono::microseconds span_;
  std::deque<Change> changes_;
};
