#include "app/window_session.h"

#include <QMessageBox>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "app/state_choice.h"
#include "window/place_beside.h"

namespace {
// Changes reach the widgets at most once per frame (60 Hz); whatever the
// engine publishes meanwhile is coalesced into the next delivery.
constexpr int kFrameMs = 16;
}  // namespace

void ReportFatalAndExit(const ProgramError& error) {
  std::cerr << "stepper-panel: error " << error.number() << ": " << error.message() << '\n';
  QMessageBox box(QMessageBox::Critical, "stepper-panel",
                  QString("Run-time error '%1':\n\n%2")
                      .arg(error.number())
                      .arg(QString::fromStdString(error.message()).replace("\r\n", "\n")));
  box.exec();
  std::exit(1);
}

WindowSession::WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal,
                             const EngineSettings& engine)
    : soundFiles_(SoundFiles::ForThisProgram(options.soundsDir)),
      firstPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      secondPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      onFatal_(onFatal ? std::move(onFatal) : ReportFatalAndExit) {
  std::string error;
  port_ = PortStack::Make({options.port, options.tracePath}, clock_, RealSystemCalls(), std::cerr, error);
  if (!port_) throw std::runtime_error(error);
  std::string stateWarning;
  const StateSettings stateSettings = StateSettingsFor(options, stateWarning);
  if (!stateWarning.empty()) say(stateWarning);
  EngineSettings engineSettings = engine;
  // The keeper lives on the engine thread, beside the controller it keeps.
  engineSettings.afterStart = [this, stateSettings](Controller& controller) {
    keeper_ = std::make_unique<StateKeeper>(controller, clock_, stateSettings,
                                            [this](const std::string& message) { say(message); });
    keeper_->restore();
  };
  engine_ = std::make_unique<Engine>(port_->output(), clock_, engineSettings, std::cerr);
  access_ = std::make_unique<EngineAccess>(*engine_, firstPlayer_.get(), secondPlayer_.get());
  access_->onClosed([this] { closeWindows(); });
  access_->subscribe([this](const PanelChange& change) {
    if (change.kind != PanelChange::Kind::Fatal || dead_) return;
    // Reported once every other client (web, MQTT) has had the change too:
    // the report ends the program.
    dead_ = true;
    pendingReport_ = ProgramError(change.errorNumber, change.errorMessage);
    reportTimer_.start();
  });
  // The windows exist, every element at its initial value, before start-up.
  window_ = std::make_unique<PanelWindow>(*access_);
  if (options.port.backend == PortChoice::Backend::Simulated && options.mountWindow)
    mountWindow_ = std::make_unique<MountWindow>(*access_, clock_);
  if (options.mqtt) {
    mqtt_ = MqttClient::Create(*access_, *options.mqtt, error);
    if (!mqtt_) throw std::runtime_error(error);
  }
  connect(window_.get(), &PanelWindow::clicked, this, [this](const QString& element) {
    runHandler([this, name = element.toStdString()] { access_->click(name); });
  });
  connect(window_.get(), &PanelWindow::closeRequested, this, [this] {
    runHandler([this] { access_->close(); });
    showNotices("stepper-panel: state not saved", /*wait=*/true);
    emit finished(0);
  });

  reportTimer_.setSingleShot(true);
  reportTimer_.setInterval(0);  // The next turn of the event loop.
  connect(&reportTimer_, &QTimer::timeout, this, &WindowSession::reportPending);
  changesReady_ = std::make_unique<QSocketNotifier>(access_->changesFd(), QSocketNotifier::Read);
  connect(changesReady_.get(), &QSocketNotifier::activated, this, &WindowSession::deliverChanges);
  nextFrame_.setSingleShot(true);
  connect(&nextFrame_, &QTimer::timeout, this, &WindowSession::deliverChanges);
}

WindowSession::~WindowSession() {
  // The clients observe the panel: they go first. The engine thread ends
  // before the port and the players it uses go.
  if (mqtt_) mqtt_->stop();
  mqtt_.reset();
  mountWindow_.reset();
  window_.reset();
  changesReady_.reset();
  engine_->stop();
}

bool WindowSession::start() {
  runHandler([this] { access_->start(); });
  if (dead_) {
    reportPending();  // No other client is there yet.
    return false;
  }
  window_->show();
  if (mountWindow_) {
    PlaceBeside(*mountWindow_, *window_);
    // Where the two overlap, the panel stays whole on top.
    window_->raise();
    window_->activateWindow();
  }
  if (mqtt_) mqtt_->start();
  showNotices("stepper-panel: saved state", /*wait=*/false);
  return true;
}

void WindowSession::deliverChanges() {
  const qint64 since = sinceDelivery_.isValid() ? sinceDelivery_.elapsed() : kFrameMs;
  if (since < kFrameMs) {
    // The notifier stays quiet until the frame's delivery (it would fire again at once).
    changesReady_->setEnabled(false);
    if (!nextFrame_.isActive()) nextFrame_.start(int(kFrameMs - since));
    return;
  }
  sinceDelivery_.restart();
  changesReady_->setEnabled(true);
  access_->deliver();
}

void WindowSession::say(const std::string& message) {
  // From either thread: the keeper speaks on the engine thread.
  std::cerr << "stepper-panel: " << message << '\n';
  std::lock_guard<std::mutex> lock(noticesLock_);
  notices_ << QString::fromStdString(message);
}

void WindowSession::showNotices(const QString& title, bool wait) {
  QString text;
  {
    std::lock_guard<std::mutex> lock(noticesLock_);
    if (notices_.isEmpty()) return;
    text = notices_.join("\n\n");
    notices_.clear();
  }
  // A position that is only an estimate is a warning: the operator must
  // check the mount before trusting the targets.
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
  if (dead_) return;
  dead_ = true;
  pendingReport_ = error;
  reportPending();
}

void WindowSession::reportPending() {
  if (!pendingReport_) return;
  const ProgramError error = *std::exchange(pendingReport_, std::nullopt);
  onFatal_(error);
  emit finished(1);
}

void WindowSession::closeWindows() {
  if (mountWindow_) mountWindow_->close();
  if (window_) window_->closeByProgram();
}
