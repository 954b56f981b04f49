#pragma once
// A Form1 wired to recording fakes: a hand-driven clock whose event pump
// advances it by 1 ms and runs a hook, the simulated port and two recording
// sound players.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/form1.h"
#include "io/recording_port.h"
#include "io/simulated_port.h"
#include "io/recording_sound_player.h"

class ManualClock : public Clock, public EventPump {
 public:
  LocalDateTime wall{2005, 1, 12, 12, 0, 0, 0};
  std::chrono::microseconds elapsed{0};
  int pumps = 0;
  std::function<void()> onPump;  // An event that runs inside the wait.

  LocalDateTime localNow() const override { return wall; }
  std::chrono::microseconds sinceStart() const override { return elapsed; }
  void processPendingEvents(std::chrono::microseconds) override {
    ++pumps;
    elapsed += std::chrono::milliseconds(1);
    if (onPump) onPump();
  }
};

class ClosingWindow : public WindowHost {
 public:
  int closes = 0;
  void closeWindow() override { ++closes; }
};

class FormTest : public ::testing::Test {
 protected:
  ManualClock clock;
  SimulatedPort simulated;
  RecordingPort port{clock, simulated};
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer player1{clock, "MMCWAVE", sounds};
  RecordingSoundPlayer player2{clock, "MMCWAVE_2", sounds};
  ClosingWindow window;
  Form1 form{Platform{port, player1, player2, clock, clock, window}};

  // Start-up, then forget what it recorded.
  void startUp() {
    form.Form_Load();
    port.takeCalls();
    sounds.clear();
  }
  // The values of the SetPortVal calls since the last look.
  std::vector<int> writes() {
    std::vector<int> values;
    for (const PortCall& call : port.takeCalls())
      if (call.function == PortCall::Function::SetPortVal) values.push_back(call.value);
    return values;
  }
  // "PLAYER FILE" for each Play since the last look.
  std::vector<std::string> plays() {
    std::vector<std::string> played;
    for (const SoundCommand& c : sounds)
      if (c.verb == "Play") played.push_back(c.player + " " + c.file);
    sounds.clear();
    return played;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) form.Timer1_Timer();
  }
};
