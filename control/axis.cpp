#include "control/axis.h"

#include <cmath>

#include "control/coil_patterns.h"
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
  if (profile_ != nullptr) {
    // Each bound the profile leaves open is the 16-bit count's.
    upperLimit_ = std::floor(profile_->maximum.value_or(32767));
    lowerLimit_ = std::ceil(profile_->minimum.value_or(-32768));
  } else if (settings_.travel) {
    upperLimit_ = *settings_.travel;
    lowerLimit_ = -*settings_.travel;
  }
}

void Axis::applyLimits() {
  if (!settings_.travel && profile_ == nullptr) return;
  // A value exactly at a bound counts as reaching it: the field is rewritten.
  const bool upper = ReadNumber(commandField_.text()) >= upperLimit_.number();
  if (upper) commandField_.setText(NumberText(upperLimit_));
  if (upperLamp_ != nullptr) upperLamp_->setBackColour(upper ? colour::kRed : colour::kWhite);
  const bool lower = ReadNumber(commandField_.text()) <= lowerLimit_.number();
  if (lower) commandField_.setText(NumberText(lowerLimit_));
  if (lowerLamp_ != nullptr) lowerLamp_->setBackColour(lower ? colour::kRed : colour::kWhite);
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
  if (profile_ != nullptr)
    command_ = int(std::lround(wanted));  // The planner moves in whole steps.
  else if (settings_.wholeSteps)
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

void Axis::restore(const AxisPlace& place) {
  actual_ = int{place.position};
  command_ = int{place.position};
  const bool half = profile_ != nullptr && profile_->drive == DriveMode::Half;
  // A file from a full-step run (or from before half phases were kept)
  // gives the full step's pattern.
  phase_ = !half ? place.phase & 3 : place.halfPhase ? *place.halfPhase & 7 : (place.phase & 3) * 2;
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

void Axis::useProfile(const AxisProfile& profile) {
  profile_ = &profile;
  command_ = 0;
  phase_ = 0;
}

void Axis::profileStep(const StepPlanner::Step& step) {
  if (step.counted) actual_ = actual_.whole() + step.direction;
  const int phases = PhasesOf(profile_->drive);
  const int turn = profile_->inverted ? -step.direction : step.direction;
  phase_ = ((phase_.whole() + turn) % phases + phases) % phases;
  coils_.driveLines(settings_.motor, CoilPattern(*profile_, phase_.whole()));
}

std::uint8_t Axis::heldPattern() const {
  return profile_ != nullptr ? CoilPattern(*profile_, phase_.whole()) : 0;
}

void Axis::showProgress() {
  actualField_.setText(NumberText(actual_));
  coils_.showLines(settings_.motor, settings_.unlitLamp);
}

void Axis::stopAt(int position) {
  command_ = position;
  commandField_.setText(NumberText(command_));
}

std::optional<int> Axis::keptHalfPhase() const {
  if (profile_ == nullptr || profile_->drive != DriveMode::Half) return std::nullopt;
  return phase_.whole() & 7;
}

int Axis::keptPhase() const {
  const int phase = phase_.whole();
  return profile_ != nullptr && profile_->drive == DriveMode::Half ? (phase / 2) & 3 : phase & 3;
}
