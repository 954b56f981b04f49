#pragma once
// The A-B-C-D sequence and the automation that repeats it: the next leg,
// the cycles wanted and done, the intermission, the blinking Automation
// button, and the wait that lets other events run while it lasts.
#include <cstdint>

#include "io/clock.h"
#include "io/event_pump.h"
#include "model/dynamic_value.h"
#include "model/panel_model.h"

class Sequence {
 public:
  static constexpr int kLegs = 4;  // Targets A to D; leg 5 ends the pass.

  Sequence(PanelModel& panel, const Clock& clock, EventPump& pump);

  // Sequence: one pass from leg 1.
  void start();
  // Automation: passes until the cycles wanted are done. False, with the
  // field marked, when the count does not fit a 16-bit number.
  bool startAutomation();
  // Stop: no further leg, and a later sequence runs one pass.
  void stop();

  bool running() const { return active_ == 1; }
  // The leg due now (1..5 within a pass).
  DynamicValue nextLeg() const { return leg_; }
  void legDone() { leg_ = leg_ + 1; }
  bool passOver() const { return leg_ > 5; }
  bool cyclesRemain() const { return cycle_ < cyclesWanted_; }
  // Counts a cycle as done and reads the intermission that follows it (an
  // intermission beyond a float's range is refused: no pause).
  float countCycle();
  // Automation is over: the button stops blinking.
  void finish();
  // Status tick: the Automation button blinks while a sequence runs.
  void blink();

  // Waits `seconds`, letting pending events run meanwhile.
  void wait(float seconds);

  // State as scripts read it.
  std::int16_t activeFlag() const { return active_; }
  std::int16_t cyclesWanted() const { return cyclesWanted_; }
  const DynamicValue& cycle() const { return cycle_; }
  float intermission() const { return intermission_; }
  float waitStart() const { return waitStart_; }
  std::int16_t blinkPhase() const { return blink_; }

 private:
  PanelModel& panel_;
  const Clock& clock_;
  EventPump& pump_;
  std::int16_t active_ = 0;
  DynamicValue leg_;
  std::int16_t cyclesWanted_ = 0;
  DynamicValue cycle_;
  float intermission_ = 0;  // Seconds.
  float waitStart_ = 0;     // Seconds since midnight when the running wait began.
  std::int16_t blink_ = 0;
};
