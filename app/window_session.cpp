#include "app/window_session.h"

#include <QMessageBox>
#include <cstdlib>
#include <iostream>

#include <stdexcept>
#include "sound/qt_sound_player.h"

void ReportFatalAndExit(const ProgramError& error) {
  std::cerr << "stepper-panel: error " << error.number() << ": " << error.message() << '\n';
  QMessageBox box(QMessageBox::Critical, "stepper-panel",
                  QString("Run-time error '%1':\n\n%2")
                      .arg(error.number())
                      .arg(QString::fromStdString(error.message()).replace("\r\n", "\n")));
  box.exec();
  std::exit(1);
}

WindowSession::WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal)
    : soundFiles_(SoundFiles::ForThisProgram(options.soundsDir)),
      player1_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      player2_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      onFatal_(onFatal ? std::move(onFatal) : ReportFatalAndExit) {
  std::string error;
  port_ = PortStack::Make({options.port, options.tracePath}, clock_, RealSystemCalls(), std::cerr, error);
  if (!port_) throw std::runtime_error(error);
  port_->listen([this](std::chrono::microseconds time, std::uint8_t lines) {
    mount_.apply(lines);
    lineHistory_.record(time, lines);
  });
  form_ = std::make_unique<Form1>(Platform{port_->library(), *player1_, *player2_, clock_, pump_, *this});
  // The window exists, every element at its initial value, before start-up.
  window_ = std::make_unique<PanelWindow>(*form_);
  if (options.port.backend == PortChoice::Backend::Simulated && options.mountWindow)
    mountWindow_ = std::make_unique<MountWindow>(mount_, lineHistory_, *form_, clock_);
  connect(window_.get(), &PanelWindow::clicked, this,
          [this](Element* element) { runHandler([this, element] { form_->click(*element); }); });
  connect(window_.get(), &PanelWindow::closeRequested, this, [this] {
    runHandler([this] { form_->UnloadWindow(); });
    emit finished(0);
  });

  // Precise timers: the coarse default may fire up to 5% early.
  stepTimer_.setTimerType(Qt::PreciseTimer);
  stepTimer_.setInterval(form_->Timer1.Interval());
  statusTimer_.setTimerType(Qt::PreciseTimer);
  statusTimer_.setInterval(form_->Timer2_SECOND.Interval());
  connect(&stepTimer_, &QTimer::timeout, this, [this] { runHandler([this] { form_->Timer1_Timer(); }); });
  connect(&statusTimer_, &QTimer::timeout, this,
          [this] { runHandler([this] { form_->Timer2_SECOND_Timer(); }); });
}

WindowSession::~WindowSession() {
  // The windows observe the form: they go first.
  mountWindow_.reset();
  window_.reset();
}

bool WindowSession::start() {
  runHandler([this] { form_->Form_Load(); });
  if (dead_) return false;
  window_->show();
  if (mountWindow_) {
    // Beside the panel, as far as the window system lets us place it.
    mountWindow_->move(window_->frameGeometry().topRight() + QPoint(12, 0));
    mountWindow_->show();
  }
  // The first ticks come only after start-up has returned.
  stepTimer_.start();
  statusTimer_.start();
  return true;
}

void WindowSession::runHandler(const std::function<void()>& handler) {
  if (dead_) return;
  try {
    handler();
  } catch (const ProgramError& error) {
    fatal(error);
  } catch (const WindowClosed&) {
    // The operator closed the window during a wait: nothing more to do.
  }
}

void WindowSession::fatal(const ProgramError& error) {
  dead_ = true;
  stepTimer_.stop();
  statusTimer_.stop();
  onFatal_(error);
  emit finished(1);
}

void WindowSession::closeWindow() {
  pump_.windowClosed();
  if (mountWindow_) mountWindow_->close();
  if (window_) window_->closeWindow();
}
