#pragma once
// One run of the panel in a window: the controller, its window, the real
// timers and clock, the port backend and the sound players, wired together.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/options.h"
#include "core/form1.h"
#include "core/system_clock.h"
#include "mount/mount_window.h"
#include "panel/window/panel_window.h"
#include "panel/window/qt_event_pump.h"
#include "port/port_stack.h"
#include "sound/sound_files.h"

class WindowSession : public QObject, private WindowHost {
  Q_OBJECT
 public:
  // `onFatal` reports an error that escaped a handler; the session is dead
  // afterwards. The default shows a message box and ends the program. Throws
  // std::runtime_error when the port trace cannot be written.
  WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal = {});
  ~WindowSession() override;

  // Start-up (Form_Load), then the window shows and the timers run. False
  // when start-up failed (the error has been reported).
  bool start();

  Form1& form() { return *form_; }
  PanelWindow& window() { return *window_; }
  // The simulated mount's window, when there is one.
  MountWindow* mountWindow() { return mountWindow_.get(); }
  const MountModel& mount() const { return mount_; }
  // Runs one event's handler at the event boundary: an escaping error is
  // reported, a window closed during a wait ends the handler quietly.
  void runHandler(const std::function<void()>& handler);

 signals:
  // The window has closed; the program should end with `status`.
  void finished(int status);

 private:
  void closeWindow() override;
  void fatal(const ProgramError& error);

  SystemClock clock_;
  QtEventPump pump_{clock_};
  std::unique_ptr<PortStack> port_;
  MountModel mount_;
  LineHistory lineHistory_{std::chrono::seconds(10)};
  std::unique_ptr<MountWindow> mountWindow_;
  SoundFiles soundFiles_;
  std::unique_ptr<SoundPlayer> player1_, player2_;
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<Form1> form_;
  QTimer stepTimer_, statusTimer_;
  std::function<void(const ProgramError&)> onFatal_;
  bool dead_ = false;
};

// Shows a modal message box with the error number and message, then ends
// the program with status 1.
void ReportFatalAndExit(const ProgramError& error);
