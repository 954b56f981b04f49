#pragma once
// What of the panel outlives a restart (kept on disk by persist/): the texts
// the operator set, the battery saver's on/off, and where each motor stands
// with its coil phase. The phase is kept on its own because it is not always
// the position modulo 4: Zero Calc moves the count's zero, not the rotor.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// One axis: its step count (actual and commanded alike once restored, so
// nothing moves by itself) and the coil phase 0..3 its rotor was left on;
// under a half-step drive also the half phase 0..7, since the rotor can
// stand between two full steps.
struct AxisPlace {
  std::int32_t position = 0;
  int phase = 0;
  std::optional<int> halfPhase;
  friend bool operator==(const AxisPlace&, const AxisPlace&) = default;
};

class Axis;
// Where `axis` stands now, as it would be kept.
AxisPlace PlaceOf(const Axis& axis);

struct KeptState {
  static constexpr int kTargets = 4;  // A, B, C and Holster D, in that order.
  std::array<std::string, kTargets> targetHorizontal;
  std::array<std::string, kTargets> targetVertical;
  std::string cycles;        // The automation's cycles field.
  std::string intermission;  // The automation's intermission field, seconds.
  bool saverOn = false;
  AxisPlace horizontal;
  AxisPlace vertical;
  friend bool operator==(const KeptState&, const KeptState&) = default;
};
