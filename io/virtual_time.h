#pragma once
// The batch mode's virtual clock and event scheduler. Start-up runs at 0 ms;
// step ticks fall due at 50, 100, ... ms and status ticks at 500, 1000, ...
// At one instant, scheduled actions run first, then the step tick, then the
// status tick. Inside the sequence's wait, time moves on in 1 ms steps and the
// status ticks and scheduled actions that fall due run nested in it; step ticks
// that fall due while a step tick runs are dropped, and the next one comes on
// the 50 ms grid after the running tick returned.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "io/clock.h"
#include "io/event_pump.h"

class VirtualTime : public Clock, public EventPump {
 public:
  explicit VirtualTime(const LocalDateTime& start) : start_(start) {}

  // What runs on each step tick and each status tick.
  void setTicks(std::function<void()> stepTick, std::function<void()> statusTick) {
    stepTick_ = std::move(stepTick);
    statusTick_ = std::move(statusTick);
  }

  // Virtual milliseconds since start.
  std::int64_t now() const { return now_; }
  // Runs every tick and scheduled action due up to `until`, in time order; the
  // clock then stands at `until`, or later if a tick that was running then
  // only returned later.
  void runUntil(std::int64_t until);
  // Schedules `action` at absolute virtual time `at` (already past: at the
  // next chance to process events).
  void schedule(std::int64_t at, std::function<void()> action);

  LocalDateTime localNow() const override;
  std::chrono::microseconds sinceStart() const override { return std::chrono::milliseconds(now_); }
  void processPendingEvents(std::chrono::microseconds deadline) override;

 private:
  static constexpr std::int64_t kStepInterval = 50;
  static constexpr std::int64_t kStatusInterval = 500;

  std::int64_t nextActionTime() const;
  // Runs the earliest scheduled action or status tick due by now, if any;
  // actions go before a status tick of the same instant.
  bool runOneDueEvent();
  void runAction();
  void runStepTick();
  void runStatusTick();

  LocalDateTime start_;
  std::function<void()> stepTick_, statusTick_;
  std::int64_t now_ = 0;
  std::int64_t nextStepTick_ = kStepInterval;
  std::int64_t nextStatusTick_ = kStatusInterval;
  std::multimap<std::int64_t, std::function<void()>> actions_;  // Same time: in order given.
};

// "YYYY-MM-DDTHH:MM:SS[.mmm]"; false when the text is not such a valid time.
bool ParseStartTime(const std::string& text, LocalDateTime& out);
