#pragma once
// One run of the panel in a window: the controller, its window, the real
// timers and clock, the port backend and the sound players, wired together.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/options.h"
#include "control/controller.h"
#include "control/controller_access.h"
#include "io/port_stack.h"
#include "io/sound_files.h"
#include "io/system_clock.h"
#include "model/program_error.h"
#include "persist/state_keeper.h"
#include "window/mount_window.h"
#include "window/panel_window.h"
#include "window/qt_event_pump.h"

class WindowSession : public QObject {
  Q_OBJECT
 public:
  // `onFatal` reports an error that escaped a handler; the session is dead
  // afterwards. The default shows a message box and ends the program. Throws
  // std::runtime_error when the port trace cannot be written.
  explicit WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal = {});
  ~WindowSession() override;

  // Start-up, then the window shows and the timers run. False when start-up
  // failed (the error has been reported).
  bool start();

  PanelAccess& panel() { return *access_; }
  PanelWindow& window() { return *window_; }
  // The simulated mount's window, when there is one.
  MountWindow* mountWindow() { return mountWindow_.get(); }
  // The keeper of the panel's state (docs/state.md).
  const StateKeeper& stateKeeper() const { return *keeper_; }
  // Runs one event's handler at the event boundary: an escaping error is
  // reported, a window closed during a wait ends the handler quietly.
  void runHandler(const std::function<void()>& handler);

 signals:
  // The window has closed; the program should end with `status`.
  void finished(int status);

 private:
  void closeWindows();
  void fatal(const ProgramError& error);
  // What the state keeper said: standard error, and a dialog over the panel.
  void showNotices(const QString& title, bool wait);

  SystemClock clock_;
  QtEventPump pump_{clock_};
  std::unique_ptr<PortStack> port_;
  SoundFiles soundFiles_;
  std::unique_ptr<SoundPlayer> firstPlayer_, secondPlayer_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<ControllerAccess> access_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<MountWindow> mountWindow_;
  std::unique_ptr<StateKeeper> keeper_;
  QStringList notices_;  // Said by the keeper, not yet shown.
  QTimer stepTimer_, statusTimer_;
  std::function<void(const ProgramError&)> onFatal_;
  bool dead_ = false;
};

// Shows a modal message box with the error number and message, then ends
// the program with status 1.
void ReportFatalAndExit(const ProgramError& error);
