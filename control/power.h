#pragma once
// Energize, de-energize and the battery saver: while the saver is on, a
// countdown of status ticks from the last energize; when it runs out the
// coils are de-energized (and again on every later tick until something
// energizes them). Neither way of de-energizing checks the power state
// first: each repeats all its steps, the port write included.
#include <cstdint>

#include "control/coil_output.h"
#include "model/dynamic_value.h"
#include "model/panel_model.h"

class Power {
 public:
  static constexpr int kSaverTicks = 10;  // Status ticks of 500 ms.

  Power(PanelModel& panel, CoilOutput& coils);

  void energize();
  // Coils off, lamps dark, the indicator red, 0 written to the port.
  void deEnergize();
  // Start-up: the saver is off and its countdown full.
  void startUp();
  void toggleSaver();

  // One status tick of the saver's countdown, and what it asks for.
  enum class Countdown { Off, Counting, RunsOut, StaysOut };
  Countdown countDown();
  // The countdown's field after a tick.
  void showCountdown();

  // State as scripts read it.
  std::int16_t saverFlag() const { return saver_; }
  const DynamicValue& saverCount() const { return saverCount_; }

 private:
  void showSaverOff();

  PanelModel& panel_;
  CoilOutput& coils_;
  std::int16_t saver_ = 0;
  DynamicValue saverCount_;
};
