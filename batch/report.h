#pragma once
// The batch mode's output lines.
#include <string>
#include <string_view>

#include "control/panel_access.h"
#include "io/recording_port.h"
#include "io/recording_sound_player.h"

// A text in double quotes, with \" \\ \r \n \t and other control bytes as \xHH.
std::string Quoted(std::string_view text);
// `NAME text="..." back=N`, `NAME caption="..." back=N`, `NAME back=N` or
// `NAME interval=N`; empty for an element with nothing to show.
std::string ShowLine(const ElementView& element);
// `microseconds`: the time as milliseconds with three decimals (runs under
// a mount profile, whose steps have their own times); else whole ms.
std::string PortLine(const PortCall& call, bool microseconds = false);
// `sound T PLAYER FILE` for a Play, empty for other player commands.
std::string SoundLine(const SoundCommand& command);
// `mount H STEPS DEGREES V STEPS DEGREES FAULTS`: the simulated mount's rotors.
std::string MountLine(const struct MountModel& mount);
// `NAME empty`, `NAME int V`, `NAME double V` or `NAME float V`.
std::string StateLine(std::string_view name, const StateView& value);
