/*
 * Keeps the battery saver's on/off flag and its tick countdown, and mirrors power and saver state
 * onto the panel's indicator, energize button, saver button and countdown field while switching
 * the coils through CoilOutput. energize() refills the countdown; showCountdown() displays the
 * value countDown() leaves.
 */
#include "control/power.h"

#include <string>

#include "control/panel_texts.h"
#include "model/conversions.h"

Power::Power(PanelModel& panel, CoilOutput& coils) : panel_(panel), coils_(coils) {}

void Power::energize() {
  panel_.energizeButton.setBackColour(colour::kGreen);
  panel_.powerIndicator.setBackColour(colour::kGreen);
  panel_.powerIndicator.setCaption(std::string(panel_text::kPowerOn));
  coils_.energize();
  // Every energize restarts the countdown at kSaverTicks, so the saver always counts from the last
  // energize.
  saverCount_ = kSaverTicks;
}

void Power::deEnergize() {
  coils_.switchOff();
  panel_.powerIndicator.setBackColour(colour::kRed);
  panel_.powerIndicator.setCaption(std::string(panel_text::kPowerOff));
  coils_.writeZero();
}

void Power::startUp() {
  saver_ = 0;
  showSaverOff();
  saverCount_ = kSaverTicks;
}

void Power::showSaverOff() {
  panel_.saverCountdown.setText(std::string(panel_text::kSaverOff));
  panel_.saverCountdown.setBackColour(colour::kRed);
  panel_.saverButton.setCaption(std::string(panel_text::kSaverOffCaption));
  panel_.saverButton.setBackColour(colour::kYellow);
}

void Power::toggleSaver() {
  if (saver_ == 0) {
    saver_ = 1;
    panel_.saverCountdown.setBackColour(colour::kBlue);
    panel_.saverButton.setCaption(std::string(panel_text::kSaverOnCaption));
    panel_.saverButton.setBackColour(colour::kGreen);
  } else if (saver_ == 1) {
    saver_ = 0;
    showSaverOff();
  }
}

Power::Countdown Power::countDown() {
  if (saver_ != 1) return Countdown::Off;  // Off: the countdown stands still.
  saverCount_ = saverCount_ - 1;
  if (saverCount_ > 0) return Countdown::Counting;
  // From 1, a tick gives 0: RunsOut, and the count is parked at -1. Each later tick takes it to
  // -2, reports StaysOut and parks it at -1 again.
  const Countdown result = saverCount_ == 0 ? Countdown::RunsOut : Countdown::StaysOut;
  saverCount_ = -1;
  return result;
}

void Power::showCountdown() {
  panel_.saverCountdown.setText(NumberText(saverCount_));
  // -1 is the parked run-out value from countDown(), shown as the activated text instead of a
  // number.
  if (saverCount_ == -1) panel_.saverCountdown.setText(std::string(panel_text::kSaverActivated));
}
