#pragma once
// One run of the panel in a window: the step engine (the controller, its
// timers and the port on a thread of their own), its window, the sound
// players and the simulated mount's window on the GUI thread, wired together.
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/options.h"
#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/port_stack.h"
#include "io/sound_files.h"
#include "io/system_clock.h"
#include "model/program_error.h"
#include "mqtt/mqtt_client.h"
#include "persist/state_keeper.h"
#include "window/mount_window.h"
#include "window/panel_window.h"
#include "window/qt_event_pump.h"
#include "window/qt_sound_player.h"

class WindowSession : public QObject {
  Q_OBJECT
 public:
  // `onFatal` reports an error that escaped a handler; the session is dead
  // afterwards. The default shows a message box and ends the program. Throws
  // std::runtime_error when the port trace cannot be written or the MQTT
  // settings cannot be used (an unreadable credentials or CA file).
  explicit WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal = {},
                         const EngineSettings& engine = EngineSettingsFromEnvironment());
  ~WindowSession() override;

  // Start-up, then the window shows and the timers run. False when start-up
  // failed (the error has been reported).
  bool start();

  PanelAccess& panel() { return *access_; }
  PanelWindow& window() { return *window_; }
  // The simulated mount's window, when there is one.
  MountWindow* mountWindow() { return mountWindow_.get(); }
  Engine& engine() { return *engine_; }
  // The keeper of the panel's state (docs/state.md); set once start-up has
  // run. Lives on the engine thread: read it only while the engine is idle.
  const StateKeeper* stateKeeper() const { return keeper_.get(); }
  // Runs one event's handler at the event boundary: an escaping error is
  // reported, a window closed during a wait ends the handler quietly.
  void runHandler(const std::function<void()>& handler);

 signals:
  // The window has closed; the program should end with `status`.
  void finished(int status);

 private:
  void closeWindows();
  void fatal(const ProgramError& error);
  void reportPending();
  void deliverChanges();
  // What the state keeper said: standard error, and a dialog over the panel.
  void say(const std::string& message);
  void showNotices(const QString& title, bool wait);

  SystemClock clock_;
  std::unique_ptr<PortStack> port_;
  SoundFiles soundFiles_;
  std::unique_ptr<QtSoundPlayer> firstPlayer_, secondPlayer_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<EngineAccess> access_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<MountWindow> mountWindow_;
  std::unique_ptr<MqttClient> mqtt_;
  std::unique_ptr<QSocketNotifier> changesReady_;
  QTimer nextFrame_;
  QTimer reportTimer_;  // Reports a fatal error once the other clients have it.
  QElapsedTimer sinceDelivery_;
  std::unique_ptr<StateKeeper> keeper_;  // Made and used on the engine thread.
  std::mutex noticesLock_;
  QStringList notices_;  // Said by the keeper, not yet shown.
  std::function<void(const ProgramError&)> onFatal_;
  bool dead_ = false;
  std::optional<ProgramError> pendingReport_;  // Reported after the other clients saw it.
};

// Shows a modal message box with the error number and message, then ends
// the program with status 1.
void ReportFatalAndExit(const ProgramError& error);
