#include "control/controller.h"

#include <algorithm>
#include <string>

#include "control/motion_status.h"
#include "control/panel_texts.h"
#include "model/clock_text.h"
#include "model/conversions.h"
#include "model/profile_captions.h"
#include "model/program_error.h"

namespace {
constexpr int kHorizontalTravel = 25;  // Steps either side of zero.
}  // namespace

Controller::Controller(const Platform& platform, const MountProfile* profile)
    : clock_(platform.clock),
      changes_(panel_, platform.clock),
      coils_(platform.port, panel_, changes_),
      horizontal_({Motor::Horizontal, /*wholeSteps=*/false, kHorizontalTravel, colour::kWhite},
                  panel_.horizontalCommand, panel_.horizontalActual, coils_, &panel_.upperLimitLamp,
                  &panel_.lowerLimitLamp),
      vertical_({Motor::Vertical, /*wholeSteps=*/true, std::nullopt, colour::kWindowBackground},
                panel_.verticalCommand, panel_.verticalActual, coils_),
      targets_(panel_),
      sequence_(panel_, platform.clock, platform.pump),
      power_(panel_, coils_),
      cues_(platform.firstPlayer, platform.secondPlayer, panel_, changes_),
      onClosed_(platform.onClosed),
      stepIntervalText_(NumberText(panel_.stepTimer.interval())) {
  if (profile == nullptr || MovesLikeThePanelItself(*profile)) return;
  profile_ = *profile;
  // The Step Rate field shows the step period at the fastest axis's top speed.
  const double fastest = std::max(profile_->horizontal.stepsOf(profile_->horizontal.maxSpeed),
                                  profile_->vertical.stepsOf(profile_->vertical.maxSpeed));
  stepIntervalText_ = ShortNumber(1000 / fastest);
  horizontal_.useProfile(profile_->horizontal);
  vertical_.useProfile(profile_->vertical);
  motion_ = std::make_unique<ProfileMotion>(*profile_, horizontal_, vertical_);
}

void Controller::start() {
  if (!coils_.open()) {
    close();
    throw ProgramError(panel_text::kPortErrorNumber, std::string(panel_text::kOpenFailed));
  }
  stop();  // Coils off, lamps dark, 0 written to the port, chimes.
  power_.startUp();
  horizontal_.startUp();
  vertical_.startUp();
  if (motion_) motion_->standStill();
  forgetMoves();
  cues_.playStartUp();
}

void Controller::close() {
  if (closed_) return;
  closed_ = true;
  if (observer_ != nullptr) observer_->closing();
  coils_.close();
  if (onClosed_) onClosed_();
}

void Controller::stepTick() {
  // A step tick never begins while another is still running (the sequence's
  // wait lets events run inside a tick); such a tick is dropped.
  if (stepTickRunning_) return;
  stepTickRunning_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{stepTickRunning_};

  panel_.stepIntervalField.setText(stepIntervalText_);
  jogTick();
  if (motion_) {
    // The steps come at their own times; the tick shows where they are.
    horizontal_.showProgress();
    vertical_.showProgress();
  } else {
    horizontal_.step();
    vertical_.step();
  }
  noteArrivals();  // Before the sequence commands the next leg.
  if (bothAtRest()) targets_.markArrivals();
  if (sequence_.running() && bothAtRest()) advanceSequence();
}

void Controller::statusTick() {
  updateClockFields();
  countDownSaver();
  sequence_.blink();
}

void Controller::advanceSequence() {
  // Act on a copy: a press of Sequence or Automation during the wait sets
  // the leg back to 1, and the step below then applies to that.
  const DynamicValue leg = sequence_.nextLeg();
  for (int target = 0; target < Sequence::kLegs; ++target) {
    if (leg == target + 1) {
      sequence_.wait(0.25f);
      pressTarget(target);
      break;
    }
  }
  sequence_.legDone();
  if (!sequence_.passOver()) return;
  if (sequence_.cyclesRemain()) {
    sequence_.wait(sequence_.countCycle());
    sequence_.start();
  }
  if (!sequence_.cyclesRemain()) sequence_.finish();
}

void Controller::updateClockFields() {
  // Each field reads the clock at its own step.
  panel_.dateField.setText(ShortDateText(clock_.localNow()));
  panel_.timeField.setText(TimeOfDayText(clock_.localNow()));
  panel_.secondsField.setText(NumberText(SecondsSinceMidnight(clock_.localNow())));
}

void Controller::countDownSaver() {
  // Under a profile the saver never cuts a move: it counts only at rest.
  if (motion_ && !bothAtRest()) return;
  const Power::Countdown tick = power_.countDown();
  if (tick == Power::Countdown::Off) return;
  if (tick == Power::Countdown::RunsOut) cues_.play(Cue::Chimes);  // Only on the tick that runs out.
  if (tick != Power::Countdown::Counting) power_.deEnergize();
  power_.showCountdown();
}

void Controller::energize() {
  const bool wasOff = !coils_.energized();
  power_.energize();
  // Under a profile no step tick drives the coils: the rotors are held on
  // their patterns as soon as the coils are on, not at their next step.
  if (motion_ && wasOff) coils_.holdLines(horizontal_.heldPattern(), vertical_.heldPattern());
}

void Controller::axisButton(Axis& axis, std::optional<double> maxSpeed) {
  endJog(indexOf(axis), "commanded");
  axisButton(axis, maxSpeed, clock_.sinceStart());
}

void Controller::axisButton(Axis& axis, std::optional<double> maxSpeed, std::chrono::microseconds now) {
  if (!axis.accepts()) return;
  energize();
  axis.takeCommand();
  if (motion_) {
    releaseAtRest_ = false;
    std::optional<double> cap;
    if (maxSpeed) cap = axis.profile()->stepsOf(*maxSpeed);
    motion_->capSpeed(axis, cap);
    motion_->commanded(now);
  }
  noteArrivals();  // A command where the axis stands ends its move there.
}

void Controller::nudge(Axis& axis, int delta) {
  if (!axis.nudge(delta)) return;
  axisButton(axis);
  cues_.play(Cue::Bell);
}

void Controller::zero(Axis& axis) {
  endJog(indexOf(axis), "commanded");
  axis.zero();
  if (motion_) motion_->standStill(axis);
  forgetMoves();
  cues_.play(Cue::Notify);
}

void Controller::pressTarget(int index) {
  Target& target = targets_[index];
  if (!Targets::verticalFits(target)) return;
  Targets::holdHorizontal(target, horizontal_.lowerLimit(), horizontal_.upperLimit());
  const auto now = clock_.sinceStart();
  endJog(0, "commanded");
  endJog(1, "commanded");
  horizontal_.commandField().setText(target.horizontal.text());
  axisButton(horizontal_, std::nullopt, now);
  vertical_.commandField().setText(target.vertical.text());
  axisButton(vertical_, std::nullopt, now);
  target.launched = 1;
  cues_.play(target.cue);
  target.button.setBackColour(colour::kWhite);
}

void Controller::stop() {
  endJog(0, "stopped");
  endJog(1, "stopped");
  if (motion_ && motion_->moving()) {
    // A real stop: both axes slow down and stand where the counts say; the
    // coils go off once they stand.
    motion_->stop();
    releaseAtRest_ = true;
  } else {
    power_.deEnergize();
  }
  sequence_.stop();  // Ends a running automation.
  noteArrivals();    // A slow axis stops at once.
  cues_.play(Cue::Chimes);
}

std::optional<std::chrono::microseconds> Controller::nextMotionStep() const {
  if (!motion_) return std::nullopt;
  return motion_->nextDue();
}

void Controller::motionTick(std::chrono::microseconds until) {
  if (!motion_ || closed_) return;
  motion_->run(until, clock_.sinceStart());
  noteArrivals();
  if (releaseAtRest_ && !motion_->moving()) {
    releaseAtRest_ = false;
    horizontal_.showProgress();
    vertical_.showProgress();
    power_.deEnergize();
  }
}

void Controller::toggleSaver() {
  power_.toggleSaver();
  cues_.play(Cue::Notify);
}

bool Controller::moving(const Axis& axis) const {
  if (motion_) return motion_->planner(axis).moving();
  // The step tick's two tests (Axis::step): a fractional command the count
  // has settled below moves it no more.
  const double command = axis.command().number(), actual = axis.actual().number();
  double next = actual;
  if (command > next) next += 1;
  if (command < next) next -= 1;
  return next != actual;
}

double Controller::stepsPerSecond(const Axis& axis) const {
  if (motion_) return motion_->planner(axis).speed();
  if (!moving(axis)) return 0;
  const double perTick = 1000.0 / panel_.stepTimer.interval();
  return axis.command() > axis.actual() ? perTick : -perTick;
}

void Controller::noteArrivals() {
  const Axis* axes[] = {&horizontal_, &vertical_};
  for (int i = 0; i < 2; ++i) {
    const bool now = moving(*axes[i]);
    if (wasMoving_[i] && !now) {
      const MotionStatus status = motionStatus();
      const AxisStatus& stood = i == 0 ? status.horizontal : status.vertical;
      changes_.moved({std::string(AxisKey(status, stood)), stood.name, stood.steps, stood.degrees});
    }
    wasMoving_[i] = now;
  }
}

void Controller::forgetMoves() {
  wasMoving_[0] = moving(horizontal_);
  wasMoving_[1] = moving(vertical_);
}
