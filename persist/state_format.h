#pragma once
// The state file: versioned JSON, one entry per port backend and device
// (the simulated rotor is not the real one), each with the kept state, the
// "moving" mark and when it was saved. docs/state.md shows an example.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "control/kept_state.h"

inline constexpr int kStateFormatVersion = 1;
inline constexpr std::string_view kStateFormatName = "stepper-panel state";
// Longer field texts make a file invalid; longer texts are cut to this when saved.
inline constexpr std::size_t kMaxKeptText = 1000;

struct SavedEntry {
  KeptState state;
  // Saved while the motors could move: the positions are only an estimate.
  bool moving = false;
  std::string savedAt;  // Local time of the save, for people reading the file.
  friend bool operator==(const SavedEntry&, const SavedEntry&) = default;
};

// Every entry in the file, by its port key (PortStateKey).
using StateEntries = std::map<std::string, SavedEntry>;

// The positions a file may hold; anything outside is an absurd value.
struct PositionLimits {
  int horizontalMin = -32768, horizontalMax = 32767;
  int verticalMin = -32768, verticalMax = 32767;
};

struct ParsedState {
  enum class Verdict {
    Valid,
    Invalid,  // Not JSON, not a state file, or a value of the wrong type or out of range.
    Newer,    // Written by a newer version of the format: left alone.
  };
  Verdict verdict = Verdict::Invalid;
  StateEntries entries;  // Valid only.
  std::string problem;   // Invalid: what is wrong, naming the field.
  int version = 0;       // Newer: the file's version.
};

ParsedState ParseStateFile(std::string_view bytes, const PositionLimits& limits = {});
// The file's text: indented JSON, keys in a fixed order, ending in a newline.
std::string StateFileText(const StateEntries& entries);
