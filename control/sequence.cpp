#include "control/sequence.h"

#include <cmath>

#include "control/field_marks.h"
#include "model/clock_text.h"
#include "model/conversions.h"

Sequence::Sequence(PanelModel& panel, const Clock& clock, EventPump& pump)
    : panel_(panel), clock_(clock), pump_(pump) {}

void Sequence::start() {
  active_ = 1;
  leg_ = 1;
}

bool Sequence::startAutomation() {
  // A count no 16-bit variable can hold refuses the press before anything changes.
  const auto wanted = RoundToInt16(ReadNumber(panel_.cyclesWanted.text()));
  if (!wanted) {
    MarkRefused(panel_.cyclesWanted);
    return false;
  }
  MarkAccepted(panel_.cyclesWanted);
  cycle_ = 0;
  cyclesWanted_ = *wanted;
  panel_.cyclesDone.setBackColour(colour::kCyan);
  panel_.cyclesDone.setText(NumberText(std::int16_t{0}));
  start();
  return true;
}

void Sequence::stop() {
  active_ = 0;
  cycle_ = cyclesWanted_;
}

float Sequence::countCycle() {
  cycle_ = cycle_ + 1;
  panel_.cyclesDone.setText(NumberText(cycle_));
  intermission_ = static_cast<float>(ReadNumber(panel_.intermission.text()));
  // An intermission beyond a float's range would never end: refused, no pause.
  if (!std::isfinite(intermission_)) {
    intermission_ = 0;
    MarkRefused(panel_.intermission);
  } else {
    MarkAccepted(panel_.intermission);
  }
  return intermission_;
}

void Sequence::finish() {
  active_ = 0;
  panel_.cyclesDone.setBackColour(colour::kWhite);
  panel_.automationButton.setBackColour(colour::kGreen);
}

void Sequence::blink() {
  if (active_ != 1) return;
  blink_ = blink_ == 0 ? 1 : 0;
  panel_.automationButton.setBackColour(blink_ == 0 ? colour::kWhite : colour::kGreen);
}

void Sequence::wait(float seconds) {
  waitStart_ = SecondsSinceMidnight(clock_.localNow());
  // The elapsed time is measured on the monotonic clock, so a wait that spans
  // midnight (when the time of day starts again at 0) still ends on time.
  const auto start = clock_.sinceStart();
  const auto deadline = start + std::chrono::microseconds(static_cast<long long>(
                                    std::ceil(std::fmin(std::fmax(double{seconds}, 0.0), 1e12) * 1e6)));
  for (;;) {
    const double elapsed = std::chrono::duration<double>(clock_.sinceStart() - start).count();
    if (elapsed > double{seconds}) return;
    pump_.processPendingEvents(deadline);
  }
}
