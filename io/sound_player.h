#pragma once
// One sound player: a file name and the commands "Close", "Open" and "Play".
// "Play" returns at once; nothing is ever read back.
#include <string>

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void setFileName(const std::string& file) = 0;
  virtual void command(const std::string& verb) = 0;
};
