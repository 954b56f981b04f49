#pragma once
// Numbered states for the crash test: every field of state n follows from n,
// and n itself is in the first target's field, so a file read back either is
// exactly one of the states written or is not.
#include <string>

#include "persist/state_format.h"

inline StateEntries NumberedState(long n) {
  KeptState kept;
  for (int i = 0; i < KeptState::kTargets; ++i) {
    kept.targetHorizontal[i] = std::to_string(n + i);
    kept.targetVertical[i] = std::string(std::size_t(n % 97), char('a' + i));  // Files of varying length.
  }
  kept.cycles = std::to_string(n % 1000);
  kept.intermission = std::to_string(n % 7) + ".5";
  kept.saverOn = n % 2 == 1;
  kept.horizontal = {int(n % 51) - 25, int(n % 4), n % 5 == 0 ? std::optional<int>(n % 8) : std::nullopt};
  kept.vertical = {int(n % 65536) - 32768, int((n / 4) % 4), std::nullopt};
  return {{"sim", SavedEntry{kept, n % 3 == 0, "n" + std::to_string(n)}}, {"ftdi", SavedEntry{}}};
}
