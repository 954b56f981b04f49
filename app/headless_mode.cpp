#include "app/headless_mode.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <memory>

#include "app/remote_start.h"
#include "app/state_choice.h"
#include "control/controller.h"
#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/port_stack.h"
#include "io/system_calls.h"
#include "io/system_clock.h"
#include "mqtt/mqtt_client.h"
#include "persist/state_keeper.h"

namespace {
// A headless panel plays no sound; each cue still reaches subscribers on the
// change stream.
class SilentPlayer : public SoundPlayer {
 public:
  void setFileName(const std::string&) override {}
  void command(const std::string&) override {}
};

// SIGTERM and SIGINT arrive on a socket pair, so the close path runs on the
// event loop rather than inside the signal handler.
int signalPipe[2] = {-1, -1};
void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

class HeadlessSession {
 public:
  explicit HeadlessSession(const Options& options) {
    std::string error;
    port_ = PortStack::Make({options.port, options.tracePath}, clock_, RealSystemCalls(), std::cerr, error);
    if (!port_) throw std::runtime_error(error);
    // The saved state (docs/state.md), restored on the engine thread right
    // after start-up; what the keeper says goes to standard error.
    std::string warning;
    const StateSettings state = StateSettingsFor(options, warning);
    if (!warning.empty()) std::cerr << "stepper-panel: " << warning << '\n';
    EngineSettings settings = EngineSettingsFromEnvironment();
    settings.afterStart = [this, state](Controller& controller) {
      keeper_ = std::make_unique<StateKeeper>(controller, clock_, state, [](const std::string& message) {
        std::cerr << "stepper-panel: " << message << '\n';
      });
      keeper_->restore();
    };
    engine_ = std::make_unique<Engine>(port_->output(), clock_, settings, std::cerr);
    access_ = std::make_unique<EngineAccess>(*engine_, &firstPlayer_, &secondPlayer_);
    access_->onClosed([this] { QCoreApplication::exit(status_); });
    // An error that escaped a handler: said at once, and the program ends on
    // the next turn of the loop, once every client (web, MQTT) has it too.
    access_->subscribe([this](const PanelChange& change) {
      if (change.kind != PanelChange::Kind::Fatal || status_ != 0) return;
      std::cerr << "stepper-panel: error " << change.errorNumber << ": " << change.errorMessage << '\n';
      status_ = 1;
      if (started_) endAfterFatal_.start();  // Else start() reports it.
    });
    endAfterFatal_.setSingleShot(true);
    endAfterFatal_.setInterval(0);
    QObject::connect(&endAfterFatal_, &QTimer::timeout, [this] {
      if (server_) server_->flushClients(std::chrono::milliseconds(1000));
      QCoreApplication::exit(1);
    });
    changesReady_ = std::make_unique<QSocketNotifier>(access_->changesFd(), QSocketNotifier::Read);
    QObject::connect(changesReady_.get(), &QSocketNotifier::activated, [this] { access_->deliver(); });
    if (options.mqtt) {
      mqtt_ = MqttClient::Create(*access_, *options.mqtt, error);
      if (!mqtt_) throw std::runtime_error(error);
    }
  }

  ~HeadlessSession() {
    // The clients go first; the engine thread ends before the port it uses.
    mqtt_.reset();
    server_.reset();
    changesReady_.reset();
    engine_->stop();
  }

  // Start-up, the server and the broker's client. False when start-up or the
  // server failed.
  bool start(const Options& options) {
    if (!access_->start()) {
      status_ = 1;
      return false;
    }
    started_ = true;
    if (options.serve) {
      server_ = StartRemote(*access_, options, std::cerr);
      if (!server_) return false;
      // Start-up has returned, and with it the restore: the flag is settled.
      if (keeper_ && keeper_->positionsAreEstimates())
        server_->dispatcher().setEstimateNotice(keeper_->estimateNotice());
    }
    if (mqtt_) mqtt_->start();
    return true;
  }

  // The close path, as when the window's close box is used: the port
  // closes and the lines keep their last byte (docs/api.md).
  void stop() {
    if (mqtt_) mqtt_->stop();  // "offline" on the broker before the panel closes.
    access_->close();
  }
  int status() const { return status_; }

 private:
  SystemClock clock_;
  std::unique_ptr<PortStack> port_;
  SilentPlayer firstPlayer_, secondPlayer_;
  std::unique_ptr<Engine> engine_;
  // Made and used on the engine thread; goes before the engine (and the
  // controller it keeps), once the engine thread has ended.
  std::unique_ptr<StateKeeper> keeper_;
  std::unique_ptr<EngineAccess> access_;
  std::unique_ptr<QSocketNotifier> changesReady_;
  std::unique_ptr<RemoteServer> server_;
  std::unique_ptr<MqttClient> mqtt_;
  QTimer endAfterFatal_;  // The next turn of the loop after a fatal error.
  int status_ = 0;
  bool started_ = false;
};
}  // namespace

int RunHeadless(int argc, char** argv, const Options& options) {
  QCoreApplication app(argc, argv);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    std::cerr << "stepper-panel: cannot set up the stop signals\n";
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  std::unique_ptr<HeadlessSession> session;
  try {
    session = std::make_unique<HeadlessSession>(options);
  } catch (const std::runtime_error& e) {
    std::cerr << "stepper-panel: " << e.what() << '\n';
    return 2;
  }
  QSocketNotifier stopSignal(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(&stopSignal, &QSocketNotifier::activated, [&session] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    std::cerr << "stepper-panel: stopping\n";
    session->stop();
  });
  if (!session->start(options)) return session->status() != 0 ? session->status() : 2;
  const int status = QCoreApplication::exec();
  return session->status() != 0 ? session->status() : status;
}
