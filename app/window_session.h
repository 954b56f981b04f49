#pragma once
// The panel in a window: the runtime (app/panel_runtime.h) with the panel's
// window, the simulated mount's window and the sound players on the GUI
// thread. What the state keeper says goes to a dialog over the panel too.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

#include "app/options.h"
#include "app/panel_runtime.h"
#include "io/sound_files.h"
#include "model/program_error.h"
#include "window/mount_window.h"
#include "window/panel_tabs.h"
#include "window/panel_window.h"
#include "window/qt_sound_player.h"

class WindowSession : public QObject {
  Q_OBJECT
 public:
  // `onFatal` shows an error that escaped a handler before the shutdown
  // runs; the default shows a message box. Throws std::runtime_error when
  // the port trace cannot be written or the MQTT settings cannot be used
  // (an unreadable credentials or CA file).
  explicit WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal = {},
                         const EngineSettings& engine = EngineSettingsFromEnvironment());
  ~WindowSession() override;

  // Start-up, then the window shows and the services start. False when
  // start-up or a service failed (the error has been reported).
  bool start();
  int status() const { return runtime_->status(); }

  PanelAccess& panel() { return runtime_->panel(); }
  PanelWindow& window() { return *window_; }
  // The simulated mount's window, when there is one.
  MountWindow* mountWindow() { return mountWindow_.get(); }
  Engine& engine() { return runtime_->engine(); }
  const StateKeeper* stateKeeper() const { return runtime_->stateKeeper(); }

 signals:
  // The panel has shut down; the program should end with `status`.
  void finished(int status);

 private:
  void ended(int status);
  void showWindows();
  // What the state keeper said: standard error, and a dialog over the panel.
  void say(const std::string& message);
  void showNotices(const QString& title, bool wait);

  SoundFiles soundFiles_;
  std::unique_ptr<QtSoundPlayer> firstPlayer_, secondPlayer_;
  std::unique_ptr<PanelRuntime> runtime_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<MountWindow> mountWindow_;
  // The two windows as tabs of one, on a screen too small for them side by side.
  std::unique_ptr<PanelTabs> tabs_;
  std::mutex noticesLock_;
  QStringList notices_;  // Said by the keeper, not yet shown.
};

// Shows a modal message box with the error number and message.
void ShowFatalError(const ProgramError& error);
