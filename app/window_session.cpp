#include "app/window_session.h"

#include <QMessageBox>
#include <cstdlib>
#include <iostream>

#include <stdexcept>

#include "app/state_choice.h"
#include "window/place_beside.h"
#include "window/qt_sound_player.h"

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
      firstPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      secondPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      onFatal_(onFatal ? std::move(onFatal) : ReportFatalAndExit) {
  std::string error;
  port_ = PortStack::Make({options.port, options.tracePath}, clock_, RealSystemCalls(), std::cerr, error);
  if (!port_) throw std::runtime_error(error);
  controller_ = std::make_unique<Controller>(
      Platform{port_->output(), *firstPlayer_, *secondPlayer_, clock_, pump_, [this] { closeWindows(); }});
  access_ = std::make_unique<ControllerAccess>(*controller_);
  std::string stateWarning;
  keeper_ = std::make_unique<StateKeeper>(*controller_, clock_, StateSettingsFor(options, stateWarning),
                                          [this](const std::string& message) {
                                            std::cerr << "stepper-panel: " << message << '\n';
                                            notices_ << QString::fromStdString(message);
                                          });
  if (!stateWarning.empty()) {
    std::cerr << "stepper-panel: " << stateWarning << '\n';
    notices_ << QString::fromStdString(stateWarning);
  }
  // The windows exist, every element at its initial value, before start-up.
  window_ = std::make_unique<PanelWindow>(*access_);
  if (options.port.backend == PortChoice::Backend::Simulated && options.mountWindow)
    mountWindow_ = std::make_unique<MountWindow>(*access_, clock_);
  connect(window_.get(), &PanelWindow::clicked, this, [this](const QString& element) {
    runHandler([this, name = element.toStdString()] { access_->click(name); });
  });
  connect(window_.get(), &PanelWindow::closeRequested, this, [this] {
    runHandler([this] { access_->close(); });
    showNotices("stepper-panel: state not saved", /*wait=*/true);
    emit finished(0);
  });

  // Precise timers: the coarse default may fire up to 5% early.
  const PanelModel& panel = controller_->panel();
  stepTimer_.setTimerType(Qt::PreciseTimer);
  stepTimer_.setInterval(panel.stepTimer.interval());
  statusTimer_.setTimerType(Qt::PreciseTimer);
  statusTimer_.setInterval(panel.statusTimer.interval());
  connect(&stepTimer_, &QTimer::timeout, this, [this] { runHandler([this] { access_->stepTick(); }); });
  connect(&statusTimer_, &QTimer::timeout, this, [this] { runHandler([this] { access_->statusTick(); }); });
}

WindowSession::~WindowSession() {
  // The windows observe the controller: they go first.
  mountWindow_.reset();
  window_.reset();
}

bool WindowSession::start() {
  runHandler([this] { access_->start(); });
  if (dead_) return false;
  keeper_->restore();
  window_->show();
  if (mountWindow_) {
    PlaceBeside(*mountWindow_, *window_);
    // Where the two overlap, the panel stays whole on top.
    window_->raise();
    window_->activateWindow();
  }
  // The first ticks come only after start-up has returned.
  stepTimer_.start();
  statusTimer_.start();
  showNotices("stepper-panel: saved state", /*wait=*/false);
  return true;
}

void WindowSession::showNotices(const QString& title, bool wait) {
  if (notices_.isEmpty()) return;
  // A position that is only an estimate is a warning: the operator must
  // check the mount before trusting the targets.
  const QString text = notices_.join("\n\n");
  notices_.clear();
  if (wait) {  // At close: the window is gone, the program ends after this.
    QMessageBox box(QMessageBox::Warning, title, text);
    box.exec();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, window_.get());
  box->setObjectName("stateNotice");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();  // Over the panel, without holding up its timers.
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

void WindowSession::closeWindows() {
  pump_.windowClosed();
  if (mountWindow_) mountWindow_->close();
  if (window_) window_->closeByProgram();
}
