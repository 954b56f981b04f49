#pragma once
// The sound cues: fire and forget. A cue cuts short what its own player
// still plays and starts its file from the beginning; the two players sound
// independently of each other.
#include <string_view>

#include "control/change_hub.h"
#include "io/sound_player.h"
#include "model/panel_model.h"

enum class Cue { Arrow, Bell, Complete, Notify, Chimes };

class Cues {
 public:
  Cues(SoundPlayer& first, SoundPlayer& second, const PanelModel& panel, ChangeHub& changes);

  void play(Cue cue);
  // The engine sound of start-up, on the first player.
  void playStartUp();

 private:
  void announce(const Element& player, std::string_view file);

  SoundPlayer& first_;
  SoundPlayer& second_;
  const PanelModel& panel_;
  ChangeHub& changes_;
};
