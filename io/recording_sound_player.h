#pragma once
// A sound player that plays nothing and records every command, for the batch
// mode and tests.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "io/clock.h"
#include "io/sound_player.h"

struct SoundCommand {
  std::chrono::microseconds time{};
  std::string player;  // The element's name, MMCWAVE or MMCWAVE_2.
  std::string verb;    // "Close", "Open", "Play", or "FileName" for a file name set.
  std::string file;    // The file name at that moment.
};

class RecordingSoundPlayer : public SoundPlayer {
 public:
  RecordingSoundPlayer(const Clock& clock, std::string name, std::vector<SoundCommand>& log)
      : clock_(clock), name_(std::move(name)), log_(log) {}

  void setFileName(const std::string& file) override {
    file_ = file;
    log_.push_back({clock_.sinceStart(), name_, "FileName", file_});
  }
  void command(const std::string& verb) override {
    log_.push_back({clock_.sinceStart(), name_, verb, file_});
  }

 private:
  const Clock& clock_;
  std::string name_;
  std::vector<SoundCommand>& log_;
  std::string file_;
};
