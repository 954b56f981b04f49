/*
 * Runs the batch mode's virtual time. runUntil and processPendingEvents take the earliest of the
 * scheduled actions, the step tick, the status tick and the next motor step, move nowUs_ forward
 * to it and run it. nowUs_ only ever grows through max, so time never goes back. localNow adds the
 * elapsed virtual milliseconds to the given start time.
 */
#include "io/virtual_time.h"

#include <algorithm>
#include <limits>
#include <regex>
#include <string>

namespace {
// The maximum int64 means "nothing due": it loses every min and never passes a finite `until`.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
}

std::int64_t VirtualTime::nextActionTime() const {
  return actions_.empty() ? kNever : actions_.begin()->first;
}

std::int64_t VirtualTime::nextMotionTime() const {
  if (!nextStep_) return kNever;
  const auto due = nextStep_();
  return due ? due->count() : kNever;
}

void VirtualTime::runMotionUntil(std::int64_t until) {
  // Running steps changes when the next step falls due, so the time is read again after each one;
  // the loop ends once none is left by `until`.
  for (std::int64_t due = nextMotionTime(); due <= until; due = nextMotionTime()) {
    nowUs_ = std::max(nowUs_, due);
    runSteps_(std::chrono::microseconds(nowUs_));
  }
}

void VirtualTime::schedule(std::int64_t at, std::function<void()> action) {
  // Milliseconds become microseconds, so an action at 3 is keyed 3000. The multimap keeps actions
  // with equal times in the order given.
  actions_.emplace(at * 1000, std::move(action));
}

void VirtualTime::runAction() {
  // The node is taken out of the map before the action runs, so the action may schedule more
  // actions without touching its own entry.
  auto node = actions_.extract(actions_.begin());
  node.mapped()();
}

void VirtualTime::runStepTick() {
  if (stepTick_) stepTick_();
  // Ticks that fell due while this one ran are dropped.
  nextStepTick_ = (nowUs_ / kStepInterval + 1) * kStepInterval;
}

void VirtualTime::runStatusTick() {
  // The next status tick is moved on before the callback runs, so nested event processing inside
  // the callback does not run the same tick again.
  nextStatusTick_ += kStatusInterval;
  if (statusTick_) statusTick_();
}

bool VirtualTime::runOneDueEvent() {
  const std::int64_t action = nextActionTime();
  if (action <= nowUs_ && action <= nextStatusTick_) {
    runAction();
    return true;
  }
  if (nextStatusTick_ <= nowUs_) {
    runStatusTick();
    return true;
  }
  return false;
}

void VirtualTime::runUntil(std::int64_t untilMs) {
  const std::int64_t until = untilMs * 1000;
  for (;;) {
    const std::int64_t motion = nextMotionTime();
    const std::int64_t next = std::min({nextActionTime(), nextStepTick_, nextStatusTick_, motion});
    if (next > until) break;
    nowUs_ = std::max(nowUs_, next);
    // At one instant: scheduled actions, then motor steps, then the step
    // tick, then the status tick.
    if (nextActionTime() <= nowUs_)
      runAction();
    else if (motion <= nowUs_)
      runMotionUntil(nowUs_);
    else if (nextStepTick_ <= nowUs_)
      runStepTick();
    else
      runStatusTick();
  }
  nowUs_ = std::max(nowUs_, until);
}

void VirtualTime::processPendingEvents(std::chrono::microseconds /*deadline*/) {
  while (runOneDueEvent()) {
  }
  // Time moves on a millisecond, the motor steps in it at their own times.
  const std::int64_t next = (nowUs_ / 1000 + 1) * 1000;
  if (nextStep_) runMotionUntil(next - 1);
  nowUs_ = std::max(nowUs_, next);
}

LocalDateTime VirtualTime::localNow() const {
  using namespace std::chrono;
  const sys_days startDay = year_month_day{year{start_.year}, month{static_cast<unsigned>(start_.month)},
                                           day{static_cast<unsigned>(start_.day)}};
  const auto startTime = startDay + hours{start_.hour} + minutes{start_.minute} + seconds{start_.second} +
                         milliseconds{start_.millisecond};
  const auto now = startTime + milliseconds{nowUs_ / 1000};
  const auto today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss clock{now - today};
  LocalDateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(clock.hours().count());
  t.minute = static_cast<int>(clock.minutes().count());
  t.second = static_cast<int>(clock.seconds().count());
  t.millisecond = static_cast<int>(duration_cast<milliseconds>(clock.subseconds()).count());
  return t;
}

bool ParseStartTime(const std::string& text, LocalDateTime& out) {
  static const std::regex kForm(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{3}))?)");
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return false;
  LocalDateTime t;
  t.year = std::stoi(m[1]);
  t.month = std::stoi(m[2]);
  t.day = std::stoi(m[3]);
  t.hour = std::stoi(m[4]);
  t.minute = std::stoi(m[5]);
  t.second = std::stoi(m[6]);
  t.millisecond = m[7].matched ? std::stoi(m[7]) : 0;
  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                            day{static_cast<unsigned>(t.day)}};
  if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  out = t;
  return true;
}
