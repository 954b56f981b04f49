#pragma once
// The four stored targets: each a button, a horizontal and a vertical field,
// a cue, and a flag that stays up from the press until both axes arrive.
#include <array>

#include "control/cues.h"
#include "model/dynamic_value.h"
#include "model/panel_model.h"

struct Target {
  Element& button;
  Element& horizontal;
  Element& vertical;
  Cue cue;
  DynamicValue launched;  // 1 while a move to this target is under way.
};

class Targets {
 public:
  static constexpr int kCount = 4;
  explicit Targets(PanelModel& panel);

  Target& operator[](int index) { return targets_[index]; }
  const Target& operator[](int index) const { return targets_[index]; }

  // False, with the field marked refused, when the vertical value does not
  // fit a 16-bit goal: the whole press is refused before anything changes.
  static bool verticalFits(Target& target);
  // Holds the horizontal field within lower..upper: a cut field turns red,
  // one strictly inside turns white, one exactly at a limit keeps its colour.
  static void holdHorizontal(Target& target, const DynamicValue& lower, const DynamicValue& upper);
  // Both axes stand at their goals: every pending target turns green,
  // whichever target the goals came from.
  void markArrivals();

 private:
  std::array<Target, kCount> targets_;
};
