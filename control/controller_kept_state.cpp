// The controller's side of the kept state: reading it out, comparing it and
// restoring it after start-up.
#include "control/kept_state.h"

#include "control/controller.h"

AxisPlace PlaceOf(const Axis& axis) {
  // The actual count only ever moves by whole steps from 0; the horizontal
  // phase is empty until the first step, and empty reads as 0.
  return {axis.actual().whole(), axis.keptPhase(), axis.keptHalfPhase()};
}

KeptState Controller::keptState() const {
  KeptState kept;
  for (int i = 0; i < KeptState::kTargets; ++i) {
    kept.targetHorizontal[i] = targets_[i].horizontal.text();
    kept.targetVertical[i] = targets_[i].vertical.text();
  }
  kept.cycles = panel_.cyclesWanted.text();
  kept.intermission = panel_.intermission.text();
  kept.saverOn = power_.saverFlag() == 1;
  kept.horizontal = PlaceOf(horizontal_);
  kept.vertical = PlaceOf(vertical_);
  return kept;
}

bool Controller::keptSettingsEqual(const KeptState& kept) const {
  for (int i = 0; i < KeptState::kTargets; ++i) {
    if (targets_[i].horizontal.text() != kept.targetHorizontal[i]) return false;
    if (targets_[i].vertical.text() != kept.targetVertical[i]) return false;
  }
  return panel_.cyclesWanted.text() == kept.cycles && panel_.intermission.text() == kept.intermission &&
         (power_.saverFlag() == 1) == kept.saverOn;
}

void Controller::restore(const KeptState& kept) {
  for (int i = 0; i < KeptState::kTargets; ++i) {
    targets_[i].horizontal.setText(kept.targetHorizontal[i]);
    targets_[i].vertical.setText(kept.targetVertical[i]);
  }
  panel_.cyclesWanted.setText(kept.cycles);
  panel_.intermission.setText(kept.intermission);
  // The saver's own toggle: the button and countdown look as after a click,
  // without the click's cue.
  if (kept.saverOn != (power_.saverFlag() == 1)) power_.toggleSaver();
  horizontal_.restore(kept.horizontal);
  vertical_.restore(kept.vertical);
  if (motion_) motion_->standStill();
  forgetMoves();
}
