#include "app/window_session.h"

#include <QMessageBox>
#include <QTabBar>
#include <iostream>
#include <utility>

#include "window/place_beside.h"

namespace {
// Changes reach the widgets at most once per frame (60 Hz); whatever the
// engine publishes meanwhile is coalesced into the next delivery.
constexpr std::chrono::milliseconds kFrame{16};
// The window as a jog's lease holder.
constexpr const char* kWindowJogger = "window";
}  // namespace

void ShowFatalError(const ProgramError& error) {
  QMessageBox box(QMessageBox::Critical, "stepper-panel",
                  QString("Run-time error '%1':\n\n%2")
                      .arg(error.number())
                      .arg(QString::fromStdString(error.message()).replace("\r\n", "\n")));
  box.exec();
}

WindowSession::WindowSession(const Options& options, std::function<void(const ProgramError&)> onFatal,
                             const EngineSettings& engine)
    : soundFiles_(SoundFiles::ForThisProgram(options.soundsDir)),
      firstPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)),
      secondPlayer_(std::make_unique<QtSoundPlayer>(soundFiles_, std::cerr)) {
  PanelRuntime::Front front;
  front.firstPlayer = firstPlayer_.get();
  front.secondPlayer = secondPlayer_.get();
  front.say = [this](const std::string& message) { say(message); };
  front.reportFatal = onFatal ? std::move(onFatal) : ShowFatalError;
  front.exit = [this](int status) { ended(status); };
  front.deliveryInterval = kFrame;
  runtime_ = std::make_unique<PanelRuntime>(options, std::move(front), std::cerr, engine);
  // The windows exist, every element at its initial value, before start-up.
  window_ = std::make_unique<PanelWindow>(runtime_->panel(), nullptr, runtime_->profile());
  if (options.port.backend == PortChoice::Backend::Simulated && options.mountWindow)
    mountWindow_ = std::make_unique<MountWindow>(runtime_->panel(), runtime_->clock(), options.mount);
  connect(window_.get(), &PanelWindow::clicked, this,
          [this](const QString& element) { runtime_->panel().click(element.toStdString()); });
  connect(window_.get(), &PanelWindow::jogRequested, this, [this](const QString& axis, double speed) {
    JogResult ignored;  // A refusal (a closing panel) ends nothing that runs.
    runtime_->panel().jog({axis.toStdString(), speed, kWindowJogger, Jogging::kMaxLease}, ignored);
  });
  connect(window_.get(), &PanelWindow::closeRequested, this, [this] { runtime_->shutdown(0); });
}

WindowSession::~WindowSession() {
  // The windows observe the panel: they go before it.
  tabs_.reset();
  mountWindow_.reset();
  window_.reset();
  runtime_.reset();
}

bool WindowSession::start() {
  if (!runtime_->start()) return false;
  showWindows();
  showNotices("stepper-panel: saved state", /*wait=*/false);
  return true;
}

// The panel at its own size where the screen holds it, scaled down where it
// does not; the mount beside it, or both as tabs of one window where the two
// do not fit side by side. Offscreen, both at their own sizes.
void WindowSession::showWindows() {
  const QSize natural = PanelWindow::naturalSize();
  const std::optional<QRect> available = AvailableArea();
  if (available && mountWindow_ && !FitBeside(natural, mountWindow_->size(), *available)) {
    tabs_ = std::make_unique<PanelTabs>(*window_, *mountWindow_);
    tabs_->resize(natural + QSize(0, tabs_->tabBar()->sizeHint().height()));
    ShowOnScreen(*tabs_, *available);
    return;
  }
  if (available)
    ShowOnScreen(*window_, *available);
  else
    window_->show();
  if (mountWindow_) {
    PlaceBeside(*mountWindow_, *window_);
    // Where the two overlap, the panel stays whole on top.
    window_->raise();
    window_->activateWindow();
  }
}

void WindowSession::ended(int status) {
  if (mountWindow_) mountWindow_->close();
  window_->closeByProgram();
  if (tabs_) tabs_->closeByProgram();
  if (status == 0) showNotices("stepper-panel: state not saved", /*wait=*/true);
  emit finished(status);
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
