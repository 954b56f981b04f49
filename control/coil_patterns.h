#pragma once
// Which of a motor's four lines each phase of a drive mode energizes, with
// the profile's wiring: coil A, B, A' and B' in the order the field turns.
#include <cstdint>

#include "model/mount_profile.h"

// Phases in one electrical turn: 4 in wave and full drive, 8 in half step.
inline int PhasesOf(DriveMode drive) { return drive == DriveMode::Half ? 8 : 4; }

// The lines (bit n: line n of the motor's four) phase `phase` energizes;
// `phase` is taken modulo PhasesOf(axis.drive).
std::uint8_t CoilPattern(const AxisProfile& axis, int phase);
