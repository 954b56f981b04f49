/*
 * Builds the four stored targets from the panel's fields and keeps those fields and flags in
 * order: the vertical value is checked against a 16-bit goal, the horizontal value is held within
 * its limits, and the launch flags are cleared once both axes arrive.
 */
#include "control/targets.h"

#include "control/field_marks.h"
#include "model/conversions.h"

// Each target is bound by reference to its button and two fields and given its own cue; A to C
// start with an empty flag and D with 0.
Targets::Targets(PanelModel& panel)
    : targets_{{
          {panel.targetAButton, panel.targetAHorizontal, panel.targetAVertical, Cue::Arrow, {}},
          {panel.targetBButton, panel.targetBHorizontal, panel.targetBVertical, Cue::Notify, {}},
          {panel.targetCButton, panel.targetCHorizontal, panel.targetCVertical, Cue::Bell, {}},
          // Holster D's flag is a whole number from the start.
          {panel.targetDButton, panel.targetDHorizontal, panel.targetDVertical, Cue::Complete, 0},
      }} {}

bool Targets::verticalFits(Target& target) {
  if (!RoundToInt16(ReadNumber(target.vertical.text()))) {
    MarkRefused(target.vertical);
    return false;
  }
  MarkAccepted(target.vertical);
  return true;
}

void Targets::holdHorizontal(Target& target, const DynamicValue& lower, const DynamicValue& upper) {
  Element& field = target.horizontal;
  // Each test reads the field again, so the second test sees any text the first one wrote.
  if (ReadNumber(field.text()) > upper.number()) {
    field.setText(NumberText(upper));
    field.setBackColour(colour::kRed);
  }
  if (ReadNumber(field.text()) < lower.number()) {
    field.setText(NumberText(lower));
    field.setBackColour(colour::kRed);
  }
  const double value = ReadNumber(field.text());
  // A value cut to a limit equals that limit, so the red set above stays: 30 with an upper limit
  // of 25 becomes 25 and stays red.
  if (value < upper.number() && value > lower.number()) field.setBackColour(colour::kWhite);
}

void Targets::markArrivals() {
  for (Target& target : targets_) {
    // Only a flag equal to 1 is reset to 0 and its button turned green.
    if (target.launched == 1) {
      target.button.setBackColour(colour::kGreen);
      target.launched = 0;
    }
  }
}
