#pragma once
#include "core/platform.h"

// A player that plays nothing: for a machine without audio output.
class SilentSoundPlayer : public SoundPlayer {
 public:
  void setFileName(const std::string&) override {}
  void command(const std::string&) override {}
};
