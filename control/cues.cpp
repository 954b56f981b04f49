/*
 * Plays each cue by looking up its player and file in a table indexed by the Cue value, then
 * reports every cue played to the change hub under the player element's name. The start-up sound
 * is outside that table and always goes to the first player.
 */
#include "control/cues.h"

#include <string>

#include "control/panel_texts.h"

namespace {
struct CueRow {
  bool second;  // Played by the second player.
  std::string_view file;
};
// Arrow, bell and complete share the first player; notify and chimes the second.
constexpr CueRow kCues[] = {
    {false, cue_file::kArrow}, {false, cue_file::kBell},  {false, cue_file::kComplete},
    {true, cue_file::kNotify}, {true, cue_file::kChimes},
};
}  // namespace

Cues::Cues(SoundPlayer& first, SoundPlayer& second, const PanelModel& panel, ChangeHub& changes)
    : first_(first), second_(second), panel_(panel), changes_(changes) {}

void Cues::play(Cue cue) {
  const CueRow& row = kCues[static_cast<int>(cue)];
  SoundPlayer& player = row.second ? second_ : first_;
  // Close comes first so the player drops what it still plays; Open and then Play start the new
  // file from the beginning.
  player.command("Close");
  player.setFileName(std::string(row.file));
  player.command("Open");
  player.command("Play");
  announce(row.second ? panel_.secondPlayer : panel_.firstPlayer, row.file);
}

void Cues::playStartUp() {
  first_.setFileName(std::string(cue_file::kEngineStart));
  first_.command("Close");
  first_.command("Open");
  first_.command("Play");
  announce(panel_.firstPlayer, cue_file::kEngineStart);
}

void Cues::announce(const Element& player, std::string_view file) {
  changes_.cuePlayed(player.name(), std::string(file));
}
