#include "control/axis.h"

#include "control/field_marks.h"
#include "model/conversions.h"

Axis::Axis(const AxisSettings& settings, Element& commandField, Element& actualField, CoilOutput& coils,
           Element* upperLamp, Element* lowerLamp)
    : settings_(settings),
      commandField_(commandField),
      actualField_(actualField),
      coils_(coils),
      upperLamp_(upperLamp),
      lowerLamp_(lowerLamp) {
  if (settings_.wholeSteps) {
    command_ = 0;
    phase_ = 0;
  }
}

void Axis::startUp() {
  actual_ = 0;
  actualField_.setText("0");
  if (settings_.travel) {
    upperLimit_ = *settings_.travel;
    lowerLimit_ = -*settings_.travel;
  }
}

void Axis::applyLimits() {
  if (!settings_.travel) return;
  // A value exactly at a bound counts as reaching it: the field is rewritten.
  if (ReadNumber(commandField_.text()) >= upperLimit_.number()) {
    commandField_.setText(NumberText(upperLimit_));
    upperLamp_->setBackColour(colour::kRed);
  } else {
    upperLamp_->setBackColour(colour::kWhite);
  }
  if (ReadNumber(commandField_.text()) <= lowerLimit_.number()) {
    commandField_.setText(NumberText(lowerLimit_));
    lowerLamp_->setBackColour(colour::kRed);
  } else {
    lowerLamp_->setBackColour(colour::kWhite);
  }
}

bool Axis::accepts() {
  if (!settings_.wholeSteps) return true;
  if (!RoundToInt16(ReadNumber(commandField_.text()))) {
    MarkRefused(commandField_);
    return false;
  }
  MarkAccepted(commandField_);
  return true;
}

void Axis::takeCommand() {
  applyLimits();
  const double wanted = ReadNumber(commandField_.text());
  if (settings_.wholeSteps)
    command_ = int{*RoundToInt16(wanted)};  // accepts() has checked it fits.
  else
    command_ = wanted;  // Fraction included.
}

bool Axis::nudge(int delta) {
  const double next = ReadNumber(commandField_.text()) + delta;
  if (settings_.wholeSteps && !RoundToInt16(next)) {
    MarkRefused(commandField_);
    return false;
  }
  commandField_.setText(NumberText(next));
  applyLimits();
  return true;
}

void Axis::zero() {
  commandField_.setText("0");
  if (settings_.wholeSteps)
    command_ = 0;
  else
    command_ = ReadNumber(commandField_.text());
  actual_ = 0;
  MarkAccepted(commandField_);
}

void Axis::restore(std::int32_t position, int phase) {
  actual_ = int{position};
  command_ = int{position};
  phase_ = phase & 3;
  actualField_.setText(NumberText(actual_));
  // The command field shows the command the axis now holds: left at its
  // start-up text, a press of the axis button without typing would move
  // the mount from where it stands to that text.
  commandField_.setText(NumberText(command_));
}

void Axis::step() {
  // The two tests are made one after the other, the second on the values the
  // first left: with a fractional command the count rises past it and falls
  // back within the same tick, so it settles on the whole step below it.
  if (command_ > actual_) {
    phase_ = phase_ + 1;
    actual_ = actual_ + 1;
  }
  if (command_ < actual_) {
    phase_ = phase_ - 1;
    actual_ = actual_ - 1;
  }
  phase_ = phase_ & 3;  // -1 becomes 3, 4 becomes 0.
  actualField_.setText(NumberText(actual_));
  if (coils_.energized()) coils_.drive(settings_.motor, phase_.integer(), settings_.unlitLamp);
}
