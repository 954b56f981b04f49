#pragma once
// A Form1 on the virtual clock with the simulated port and recording sound
// players, started up: for tests and fuzz targets that drive whole sessions.
#include <vector>

#include "io/virtual_time.h"
#include "core/form1.h"
#include "io/simulated_port.h"
#include "io/recording_sound_player.h"

struct HeadlessPanel : WindowHost {
  VirtualTime time{LocalDateTime{}};
  SimulatedPort port;
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer player1{time, "MMCWAVE", sounds}, player2{time, "MMCWAVE_2", sounds};
  Form1 form{Platform{port, player1, player2, time, time, *this}};

  HeadlessPanel() {
    time.attach(form);
    form.Form_Load();
  }
  void closeWindow() override {}
};
