#include "mount/stepper_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

// The simulated motor in time. The field moves in steps; the rotor is a
// mass that follows it. Its ideal path runs through the field's position
// before each step at the moment of that step: at a steady rate a rotor
// arrives at a step just as the field moves on, and along a ramp it traces
// the ramp. The rotor pursues that path: while behind it, it accelerates at
// maxAcceleration up to the pull-out rate (full steps/s); on the path it
// keeps pace, braking as hard as needed (only gaining speed is limited),
// and turning back it stops first. Keeping pace, a real rotor swings a
// little behind and ahead within its step, so it meets a rising rate with
// speed in hand: the model lets it carry up to sqrt(2 * maxAcceleration)
// full steps/s beyond the path's rate (what it gains over one step at full
// acceleration), and after standing still a moment it can start at that
// rate at once. So a rotor may lag within a step, and timing jitter costs
// it little, but a move that starts, accelerates or runs faster than it can
// leaves it further and further behind.
//
// When the field steps two full steps or more ahead of the rotor (straight
// across it, or past), the rotor has lost it: it stops where it is and
// misses every step of the field from then on, until the field holds still
// as long as the rotor needs for one step from rest (the longer of
// sqrt(2 / maxAcceleration) and 1 / pullOutRate). Then it settles to the
// field's nearest stable position: it catches up when that is within two
// steps forward, and otherwise ends whole cycles of four full steps short;
// straight across it falls back. So a move too fast for the motor ends at
// least a cycle short of the count, and the same writes at the same times
// always end the same way. Without a time, or without a profile, the rotor
// follows every step.

namespace {
int Mod8(long value) { return static_cast<int>(((value % 8) + 8) % 8); }

struct Pursuit {
  double lag;    // Full steps behind the path at the end.
  double speed;  // Full steps/s then.
};

// A rotor `lag` full steps behind a path moving on at `pathSpeed` for
// `seconds`, going at `speed`: it gains speed at `acceleration` up to
// `pullOut` until it has caught up, then keeps pace with speed in hand.
Pursuit Pursue(double lag, double speed, double pathSpeed, double seconds, double acceleration,
               double pullOut) {
  const double toTop = (pullOut - speed) / acceleration;  // Until it goes as fast as it can.
  auto travelled = [&](double t) {
    const double gaining = std::min(t, toTop);
    return speed * gaining + acceleration * gaining * gaining / 2 + pullOut * (t - gaining);
  };
  double caught = 0;  // When it is back on the path.
  if (lag > 0 || speed < pathSpeed) {
    const double ahead = speed - pathSpeed;
    caught = (-ahead + std::sqrt(ahead * ahead + 2 * acceleration * lag)) / acceleration;
    if (caught > toTop) {
      const double lagAtTop = lag + pathSpeed * toTop - travelled(toTop);
      caught = pullOut > pathSpeed ? toTop + lagAtTop / (pullOut - pathSpeed)
                                   : std::numeric_limits<double>::infinity();
    }
  }
  if (caught <= seconds)
    return {0, std::min({speed + acceleration * seconds, pullOut, pathSpeed + std::sqrt(2 * acceleration)})};
  return {lag + pathSpeed * seconds - travelled(seconds), std::min(speed + acceleration * seconds, pullOut)};
}

void CheckProfile(const AxisProfile& axis, int firstBit) {
  const std::string which = "the mount profile's \"" + axis.name + "\" axis: ";
  std::array<bool, 4> named{};
  for (int line : axis.coilOrder) {
    if (line < 0 || line > 3 || named[line])
      throw std::invalid_argument(which + "its coil order must name each of the motor's lines 0 to 3 once");
    named[line] = true;
  }
  if (axis.motorStepsPerRevolution <= 0)
    throw std::invalid_argument(which + "its motor needs a positive number of steps per revolution");
  if (!(axis.gearRatio > 0) || !std::isfinite(axis.gearRatio))
    throw std::invalid_argument(which + "its gear ratio must be a positive number");
  if (!(axis.simulation.pullOutRate > 0) || !(axis.simulation.maxAcceleration > 0))
    throw std::invalid_argument(which +
                                "the simulated motor needs a positive pull-out rate and acceleration");
  if (firstBit < 0 || firstBit > 4)
    throw std::invalid_argument(which + "its lines must lie within bits 0 to 7");
}
}  // namespace

StepperModel::StepperModel(const AxisProfile& axis, int firstBit) : coilBits_{} {
  CheckProfile(axis, firstBit);
  for (int coil = 0; coil < 4; ++coil) coilBits_[coil] = firstBit + axis.coilOrder[coil];
  degreesPerStep_ = 360.0 / (axis.motorStepsPerRevolution * axis.gearRatio);
  drive_ = axis.drive;
  simulation_ = axis.simulation;
}

double StepperModel::driveSteps() const {
  switch (drive_) {
    case DriveMode::Full: return steps() - 0.5;
    case DriveMode::Half: return static_cast<double>(rotor_);
    case DriveMode::Wave: break;
  }
  return steps();
}

void StepperModel::apply(std::uint8_t byte) { drive(byte, std::nullopt); }

void StepperModel::apply(std::chrono::microseconds time, std::uint8_t byte) {
  advance(time);
  drive(byte, time);
}

void StepperModel::advance(std::chrono::microseconds time) {
  if (!lost_) return;
  const double settle = std::max(std::sqrt(2 / simulation_->maxAcceleration), 1 / simulation_->pullOutRate);
  if (std::chrono::duration<double>(time - stepTime_).count() < settle) return;
  // To the nearest position where the field pulls, whole cycles off it.
  const double ahead = static_cast<double>(field_) / 2 - position_;
  double move = std::fmod(ahead, 4);
  if (move < 0) move += 4;
  if (move > 2 || (move == 2 && ahead > 0)) move -= 4;  // Straight across: it falls back.
  field_ -= 8 * std::lround((ahead - move) / 4);
  rotor_ = field_;
  position_ = pathPosition_ = static_cast<double>(field_) / 2;
  pathTime_ = time;
  speed_ = 0;
  lost_ = false;
}

void StepperModel::drive(std::uint8_t byte, std::optional<std::chrono::microseconds> time) {
  std::array<bool, 4> coils{};
  for (int phase = 0; phase < 4; ++phase) coils[phase] = (byte >> coilBits_[phase]) & 1;
  // The same coils again (each tick writes twice): the field has not moved.
  if (coils == coils_ && written_) return;
  written_ = true;
  const bool wasHolding = holding_;
  int on = 0, first = -1, second = -1;
  for (int phase = 0; phase < 4; ++phase) {
    coils_[phase] = coils[phase];
    if (!coils_[phase]) continue;
    ++on;
    (first < 0 ? first : second) = phase;
  }
  holding_ = on > 0;
  if (on == 0) {  // Free: the rotor stays where it is.
    release();
    return;
  }

  int target;  // Electrical position the field pulls to, in half steps.
  if (on == 1) {
    target = 2 * first;
  } else if (on == 2 && second - first == 1) {
    target = 2 * first + 1;
  } else if (on == 2 && second - first == 3) {  // Phases 3 and 0 neighbour each other.
    target = 7;
  } else {
    ++faults_;  // Opposite coils, or three or four: no single pull.
    return;
  }
  const int delta = Mod8(target - field_);  // 0..7, forward.
  if (delta == 4) {
    ++faults_;  // Straight across the rotor: it may turn either way, or not at all.
    return;
  }
  const int signedDelta = delta > 4 ? delta - 8 : delta;
  if (time && simulation_ && wasHolding) {
    followInTime(signedDelta, *time);
    return;
  }
  // Without time, or the field just switched on: a rotor at rest is pulled
  // straight to it.
  field_ += signedDelta;
  rotor_ += signedDelta;
  if (!time) return;
  position_ = pathPosition_ = static_cast<double>(rotor_) / 2;
  pathTime_ = stepTime_ = *time;
  speed_ = 0;
}

void StepperModel::followInTime(int halfSteps, std::chrono::microseconds time) {
  const double before = static_cast<double>(field_) / 2;
  field_ += halfSteps;
  stepTime_ = time;
  if (!lost_) {
    pursue(time, before);
    // Two full steps ahead: the field pulls it back as much as on.
    lost_ = std::abs(static_cast<double>(field_) / 2 - position_) >= 2;
  }
  if (lost_) {
    ++missed_;
    speed_ = 0;
    rotor_ = std::lround(position_ * 2);
    return;
  }
  rotor_ = field_;
}

// The rotor along the field's path up to `target` at `time`.
void StepperModel::pursue(std::chrono::microseconds time, double target) {
  const double seconds = std::chrono::duration<double>(time - pathTime_).count();
  const double distance = target - pathPosition_;
  if (seconds > 0) {
    const int direction = distance < 0 ? -1 : 1;
    if (distance != 0 && direction != direction_) {
      speed_ = 0;  // Turning back: it stops first.
      direction_ = direction;
    }
    // Ahead of the path (just after turning back) it is taken as on it.
    const double lag = std::max(0.0, (pathPosition_ - position_) * direction_);
    const Pursuit pursuit = Pursue(lag, speed_, std::abs(distance) / seconds, seconds,
                                   simulation_->maxAcceleration, simulation_->pullOutRate);
    position_ = target - pursuit.lag * direction_;
    speed_ = pursuit.speed;
  }
  pathPosition_ = target;
  pathTime_ = time;
}

// No coil holds the rotor: whatever it was doing, it now stands where it is,
// and the next field pulls it from there.
void StepperModel::release() {
  field_ = rotor_;
  lost_ = false;
  speed_ = 0;
}
