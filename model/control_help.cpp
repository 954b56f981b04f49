/*
 * Holds the panel's control help as constant tables of name and text pairs, searched in a linear
 * scan by Find. ControlTip and EnterPresses are lookups into these tables, and JogOfArrow maps the
 * four arrow pictures to an axis and a direction. The views returned point into string literals,
 * so they stay valid for the whole run.
 */
#include "model/control_help.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
using Pair = std::pair<std::string_view, std::string_view>;

// Each tip is keyed by an element name. The lookup returns the first match, so a repeated name
// would hide any later entry; an unlisted name gets an empty view.
constexpr auto kTips = std::to_array<Pair>({
    {"txt_HA", "Target A's horizontal position in steps; type to store it (nothing moves)"},
    {"txt_VA", "Target A's vertical position in steps; type to store it (nothing moves)"},
    {"txt_HB", "Target B's horizontal position in steps; type to store it (nothing moves)"},
    {"txt_VB", "Target B's vertical position in steps; type to store it (nothing moves)"},
    {"txt_HC", "Target C's horizontal position in steps; type to store it (nothing moves)"},
    {"txt_VC", "Target C's vertical position in steps; type to store it (nothing moves)"},
    {"txt_HD", "Holster D's horizontal position in steps; type to store it (nothing moves)"},
    {"txt_VD", "Holster D's vertical position in steps; type to store it (nothing moves)"},
    {"cmd_A", "Move the mount to Target A (Enter in its fields does the same)"},
    {"cmd_B", "Move the mount to Target B (Enter in its fields does the same)"},
    {"cmd_C", "Move the mount to Target C (Enter in its fields does the same)"},
    {"cmd_D", "Move the mount to Holster D, the parking position (Enter in its fields does the same)"},
    {"txt_command_h", "Horizontal position to send, in steps from zero; Enter sends it"},
    {"txt_command_v", "Vertical position to send, in steps from zero; Enter sends it"},
    {"cmd_H", "Send the horizontal Command: the power comes on and the axis moves there"},
    {"cmd_V", "Send the vertical Command: the power comes on and the axis moves there"},
    {"txt_actual_h", "Where the panel counts the horizontal axis stands, in steps"},
    {"txt_actual_v", "Where the panel counts the vertical axis stands, in steps"},
    {"Image_H_DEC", "One step left: the horizontal Command goes down by 1 and is sent"},
    {"Image_H_INC", "One step right: the horizontal Command goes up by 1 and is sent"},
    {"Image_V_DEC", "One step down: the vertical Command goes down by 1 and is sent"},
    {"Image_V_INC", "One step up: the vertical Command goes up by 1 and is sent"},
    {"cmd_RESET_H", "Zero Calc: where the horizontal axis stands becomes step 0 (nothing moves)"},
    {"cmd_RESET_V", "Zero Calc: where the vertical axis stands becomes step 0 (nothing moves)"},
    {"cmd_AUTO", "Run Sequence A-B-C-D Preset Cycles times, with the Intermission after each pass"},
    {"cmd_SEQUENCE", "Visit Target A, B, C and Holster D once, in turn"},
    {"txt_AUTO", "Cycle(s) Completed: the passes the automation has finished"},
    {"txt_CYCLE", "Preset Cycles: how many passes Automation runs"},
    {"txt_interval", "Step Rate: the time per step in ms (shown only; typing changes nothing)"},
    {"txt_DELAY", "Intermission: the pause in seconds after each automation pass"},
    {"Text2", "The heading of the axis controls below"},
    {"cmd_ENERGIZE", "Switch the coils on where the motors stand: the mount holds its position"},
    {"cmd_POWER_IND",
     "POWER ON while the coils are on, Power OFF while they are off (pressing does nothing)"},
    {"Image_STOP", "STOP: switch every coil off at once and end a sequence or automation"},
    {"txt_DATE", "The computer's date"},
    {"txt_TIME", "The computer's time of day"},
    {"txt_TIMER", "Seconds since midnight"},
    {"txt_BATT_SAV", "Battery saver: OFF, the seconds left before it switches the power off, or Activated"},
    {"cmd_BATT_MANAGER",
     "Switch the battery saver on or off: with it on, the coils go off about 5 s after power-on"},
});

// Each Command field maps to its axis button, and each of a target's two position fields maps to
// that target's button. Any field not listed gets an empty view.
constexpr auto kEnter = std::to_array<Pair>({
    {"txt_command_h", "cmd_H"},
    {"txt_command_v", "cmd_V"},
    {"txt_HA", "cmd_A"},
    {"txt_VA", "cmd_A"},
    {"txt_HB", "cmd_B"},
    {"txt_VB", "cmd_B"},
    {"txt_HC", "cmd_C"},
    {"txt_VC", "cmd_C"},
    {"txt_HD", "cmd_D"},
    {"txt_VD", "cmd_D"},
});

// Templated on the table size so that both arrays share one search. Names are compared exactly:
// Find(kEnter, "txt_VB") gives "cmd_B", and Find(kEnter, "txt_actual_h") gives an empty view.
template <std::size_t N>
std::string_view Find(const std::array<Pair, N>& table, std::string_view name) {
  const auto found = std::find_if(table.begin(), table.end(), [&](const Pair& p) { return p.first == name; });
  // An empty view marks "not found". No entry in either table has empty text, so the two cases
  // cannot be confused.
  return found == table.end() ? std::string_view() : found->second;
}
}  // namespace

std::string_view ControlTip(std::string_view name) { return Find(kTips, name); }
std::string_view EnterPresses(std::string_view field) { return Find(kEnter, field); }

// Exact names only: the INC arrows step +1 and the DEC arrows step -1. A default ArrowJog, with an
// empty axis and direction 0, marks an element that is not an arrow.
ArrowJog JogOfArrow(std::string_view name) {
  if (name == "Image_H_INC") return {"horizontal", +1};
  if (name == "Image_H_DEC") return {"horizontal", -1};
  if (name == "Image_V_INC") return {"vertical", +1};
  if (name == "Image_V_DEC") return {"vertical", -1};
  return {};
}
