#pragma once
// A started panel on the headless rig, driven by external names, with the
// port writes and cues since the last look.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "model/program_error.h"

class RigTest : public ::testing::Test {
 protected:
  HeadlessRig rig;

  // Start-up, then forget what it recorded.
  void startUp() {
    rig.start();
    rig.port.takeCalls();
    rig.sounds.clear();
  }
  std::vector<int> writes() { return rig.takeWrites(); }
  std::vector<std::string> plays() { return rig.takeCues(); }
  // Step ticks run at once, without the clock moving.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) rig.access.stepTick();
  }
  void statusTicks(int n) {
    for (int i = 0; i < n; ++i) rig.access.statusTick();
  }
  // Types `text` into `field` and clicks `button`.
  void enter(const char* field, const std::string& text, const char* button) {
    rig.type(field, text);
    rig.click(button);
  }
  std::vector<Colour> lamps() {
    std::vector<Colour> colours;
    for (const char* lamp : {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}) colours.push_back(rig.back(lamp));
    return colours;
  }
};
