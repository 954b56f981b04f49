#pragma once
// The batch mode's virtual clock and event scheduler. Start-up runs at 0 ms;
// step ticks fall due at 50, 100, ... ms and status ticks at 500, 1000, ...
// At one instant, scheduled actions run first, then the step tick, then the
// status tick. Inside the sequence's wait, time moves on in 1 ms steps and the
// status ticks and scheduled actions that fall due run nested in it; step ticks
// that fall due while a step tick runs are dropped, and the next one comes on
// the 50 ms grid after the running tick returned.
//
// Under a mount profile each motor step has its own time, in microseconds:
// the motion source runs at those times, between the millisecond events (at
// one instant after the scheduled actions), inside the sequence's wait too.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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

  // Steps under a mount profile: when the next one falls due (empty: none),
  // and what makes the steps due by a given time.
  void setMotion(std::function<std::optional<std::chrono::microseconds>()> nextStep,
                 std::function<void(std::chrono::microseconds)> runSteps) {
    nextStep_ = std::move(nextStep);
    runSteps_ = std::move(runSteps);
  }

  // Virtual milliseconds since start.
  std::int64_t now() const { return nowUs_ / 1000; }
  // Runs every tick and scheduled action due up to `until`, in time order; the
  // clock then stands at `until`, or later if a tick that was running then
  // only returned later.
  void runUntil(std::int64_t until);
  // Schedules `action` at absolute virtual time `at` (already past: at the
  // next chance to process events).
  void schedule(std::int64_t at, std::function<void()> action);

  LocalDateTime localNow() const override;
  std::chrono::microseconds sinceStart() const override { return std::chrono::microseconds(nowUs_); }
  void processPendingEvents(std::chrono::microseconds deadline) override;

 private:
  // Microseconds, as every time below.
  static constexpr std::int64_t kStepInterval = 50000;
  static constexpr std::int64_t kStatusInterval = 500000;

  std::int64_t nextActionTime() const;
  std::int64_t nextMotionTime() const;
  // Makes the motor steps due by `until`, each at its own time.
  void runMotionUntil(std::int64_t until);
  // Runs the earliest scheduled action or status tick due by now, if any;
  // actions go before a status tick of the same instant.
  bool runOneDueEvent();
  void runAction();
  void runStepTick();
  void runStatusTick();

  LocalDateTime start_;
  std::function<void()> stepTick_, statusTick_;
  std::function<std::optional<std::chrono::microseconds>()> nextStep_;
  std::function<void(std::chrono::microseconds)> runSteps_;
  std::int64_t nowUs_ = 0;
  std::int64_t nextStepTick_ = kStepInterval;
  std::int64_t nextStatusTick_ = kStatusInterval;
  std::multimap<std::int64_t, std::function<void()>> actions_;  // Same time: in order given.
};

// "YYYY-MM-DDTHH:MM:SS[.mmm]"; false when the text is not such a valid time.
bool ParseStartTime(const std::string& text, LocalDateTime& out);
