#pragma once
// A sound player on Qt Multimedia. "Close" stops what this player plays,
// "Open" selects the file, "Play" starts it and returns at once. A missing
// or unreadable file changes nothing and delays nothing: one line on standard
// error, at most once per file. A machine without an audio device is told
// once per run, with what to do, and nothing is played until one is there.
#include <QObject>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "io/sound_files.h"
#include "io/sound_player.h"

class QSoundEffect;

class QtSoundPlayer : public QObject, public SoundPlayer {
  Q_OBJECT
 public:
  QtSoundPlayer(const SoundFiles& files, std::ostream& diagnostics, QObject* parent = nullptr);
  void setFileName(const std::string& file) override { fileName_ = file; }
  void command(const std::string& verb) override;

 private:
  void reportOnce(const std::string& file, const std::string& why);

  const SoundFiles& files_;
  std::ostream& diagnostics_;
  std::string fileName_;
  QSoundEffect* open_ = nullptr;                  // What "Open" selected.
  std::map<std::string, QSoundEffect*> effects_;  // Loaded once per file, kept.
  static std::set<std::string> reported_;         // Shared: one line per file per run.
  static bool noAudioReported_;
};
