/*
 * Plays sound cues through QSoundEffect objects, one made on the first "Open" of each file name
 * and cached in effects_; "Play" acts on whichever effect "Open" last selected. Failures are
 * reported through the static reported_ set, which every instance shares.
 */
#include "window/qt_sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

std::set<std::string> QtSoundPlayer::reported_;
bool QtSoundPlayer::noAudioReported_ = false;

QtSoundPlayer::QtSoundPlayer(const SoundFiles& files, std::ostream& diagnostics, QObject* parent)
    : QObject(parent), files_(files), diagnostics_(diagnostics) {}

void QtSoundPlayer::reportOnce(const std::string& file, const std::string& why) {
  // insert's second is false when the file was already reported, so a repeated failure writes
  // nothing.
  if (!reported_.insert(file).second) return;
  diagnostics_ << "stepper-panel: sound \"" << file << "\" " << why << "; the cue stays silent\n";
}

void QtSoundPlayer::command(const std::string& verb) {
  if (verb == "Close") {
    if (open_ != nullptr) open_->stop();
    // The effect stays in the cache: reopening the file reuses it.
    open_ = nullptr;
  } else if (verb == "Open") {
    // The cache is checked before the device test, so a file loaded once stays selectable.
    const auto cached = effects_.find(fileName_);
    if (cached != effects_.end()) {
      open_ = cached->second;
      return;
    }
    const auto path = files_.find(fileName_);
    if (!path) {
      reportOnce(fileName_, "not found");
      open_ = nullptr;
      return;
    }
    // Without a device Qt would warn at every cue: say it once, with what to
    // do, and play nothing until a device is there.
    if (QMediaDevices::audioOutputs().isEmpty()) {
      // Uncached files repeat the device test on each "Open", so sound starts working once a
      // device appears.
      if (!noAudioReported_)
        diagnostics_ << "stepper-panel: no audio output device; the sound cues stay silent. To hear them, "
                        "start PulseAudio or PipeWire (pipewire-pulse) or connect a sound card\n";
      noAudioReported_ = true;
      open_ = nullptr;
      return;
    }
    auto* effect = new QSoundEffect(this);
    // Copied so the lambda reports the file it was made for, even after setFileName changes
    // fileName_.
    const std::string file = fileName_;
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, file] {
      if (effect->status() == QSoundEffect::Error) reportOnce(file, "cannot be played");
    });
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(*path)));
    effects_[fileName_] = effect;
    open_ = effect;
  } else if (verb == "Play") {
    if (open_ != nullptr) open_->play();  // Plays once loaded; returns at once.
  }
}
