#pragma once
// One axis of the mount: its commanded and actual step counts, its coil
// phase, its command field and its position field. Built twice, the axes
// differ only in the settings below.
#include <cstdint>
#include <optional>

#include "control/coil_output.h"
#include "control/kept_state.h"
#include "control/step_planner.h"
#include "model/dynamic_value.h"
#include "model/mount_profile.h"
#include "model/panel_model.h"

struct AxisSettings {
  Motor motor;
  // Whole steps only (vertical): a command no 16-bit count can hold refuses
  // the press, and the command and phase are whole numbers from the start.
  // Otherwise (horizontal) the command keeps its fraction and stays empty
  // until the first command.
  bool wholeSteps;
  // Travel limits (horizontal): the command field is held within
  // -travel..+travel, with the limit lamps showing a limit reached.
  std::optional<int> travel;
  Colour unlitLamp;  // Colour of this motor's dark lamps while it is driven.
};

class Axis {
 public:
  Axis(const AxisSettings& settings, Element& commandField, Element& actualField, CoilOutput& coils,
       Element* upperLamp = nullptr, Element* lowerLamp = nullptr);

  // Start-up: the axis stands at 0, and the travel limits take effect.
  void startUp();
  // The axis button, in two halves around energizing the coils: `accepts`
  // is false when the press is refused (nothing changed); `takeCommand`
  // holds the field within the limits and makes it the new command.
  bool accepts();
  void takeCommand();
  // An arrow: the command field moves by `delta`. False when refused.
  bool nudge(int delta);
  // Zero Calc: where the axis stands becomes step 0. The coil phase is left
  // alone, so nothing moves.
  void zero();
  // Restart with a kept state: the axis stands at `position`, commanded and
  // actual alike, its rotor on coil phase `phase` (0..3).
  void restore(const AxisPlace& place);
  // Under a profile: the coil pattern of the phase the rotor stands on.
  std::uint8_t heldPattern() const;
  // One step towards the command; the phase follows and, while the coils are
  // energized, reaches the port.
  void step();

  // Under a mount profile (before start-up): the limits, whole-step
  // commands, the drive mode's patterns and wiring.
  void useProfile(const AxisProfile& profile);
  const AxisProfile* profile() const { return profile_; }
  // Under a profile, one step the planner made: the count follows (unless it
  // takes up backlash), the phase turns, the lines are written. The fields
  // and lamps follow at showProgress().
  void profileStep(const StepPlanner::Step& step);
  // Under a profile: the position field and the lamps show the latest count.
  void showProgress();
  // STOP under a profile: the axis will stand at `position`, now its command.
  void stopAt(int position);
  // The coil phase as it is kept across a restart: 0..3 (in half-step drive
  // the full step the rotor was on, or the one before it).
  int keptPhase() const;
  // The half phase 0..7 under a half-step drive; empty otherwise.
  std::optional<int> keptHalfPhase() const;

  bool atRest() const { return actual_ == command_; }
  Element& commandField() { return commandField_; }

  // State as scripts read it.
  const DynamicValue& actual() const { return actual_; }
  const DynamicValue& command() const { return command_; }
  const DynamicValue& phase() const { return phase_; }
  const DynamicValue& upperLimit() const { return upperLimit_; }
  const DynamicValue& lowerLimit() const { return lowerLimit_; }

 private:
  void applyLimits();

  AxisSettings settings_;
  Element& commandField_;
  Element& actualField_;
  CoilOutput& coils_;
  Element* upperLamp_;
  Element* lowerLamp_;
  DynamicValue actual_;
  DynamicValue command_;
  DynamicValue phase_;  // Coil phase 0..3.
  DynamicValue upperLimit_;
  DynamicValue lowerLimit_{0};
  const AxisProfile* profile_ = nullptr;
};
