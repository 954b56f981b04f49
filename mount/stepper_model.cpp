#include "mount/stepper_model.h"

void StepperModel::apply(std::uint8_t byte) {
  std::array<bool, 4> coils{};
  for (int phase = 0; phase < 4; ++phase) coils[phase] = (byte >> coilBits_[phase]) & 1;
  // The same coils again (each tick writes twice): the field has not moved.
  if (coils == coils_ && written_) return;
  written_ = true;
  int on = 0, first = -1, second = -1;
  for (int phase = 0; phase < 4; ++phase) {
    coils_[phase] = coils[phase];
    if (!coils_[phase]) continue;
    ++on;
    (first < 0 ? first : second) = phase;
  }
  holding_ = on > 0;
  if (on == 0) return;  // Free: the rotor stays where it is.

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
  const int delta = (target - electrical_ + 8) % 8;  // 0..7, forward.
  if (delta == 4) {
    ++faults_;  // Straight across the rotor: it may turn either way, or not at all.
    return;
  }
  const int signedDelta = delta > 4 ? delta - 8 : delta;
  halfSteps_ += signedDelta;
  electrical_ = target;
}
