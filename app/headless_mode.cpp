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
#include "control/controller_access.h"
#include "io/port_stack.h"
#include "io/system_calls.h"
#include "io/system_clock.h"
#include "model/program_error.h"
#include "mqtt/mqtt_client.h"
#include "persist/state_keeper.h"
#include "window/qt_event_pump.h"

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
    controller_ = std::make_unique<Controller>(
        Platform{port_->output(), firstPlayer_, secondPlayer_, clock_, pump_, [this] { closed(); }});
    access_ = std::make_unique<ControllerAccess>(*controller_);
    if (options.mqtt) {
      mqtt_ = MqttClient::Create(*access_, *options.mqtt, error);
      if (!mqtt_) throw std::runtime_error(error);
    }
    stepTimer_.setTimerType(Qt::PreciseTimer);
    stepTimer_.setInterval(controller_->panel().stepTimer.interval());
    statusTimer_.setTimerType(Qt::PreciseTimer);
    statusTimer_.setInterval(controller_->panel().statusTimer.interval());
    QObject::connect(&stepTimer_, &QTimer::timeout, [this] { run([this] { access_->stepTick(); }); });
    QObject::connect(&statusTimer_, &QTimer::timeout, [this] { run([this] { access_->statusTick(); }); });
  }

  // Start-up, the server and the broker's client, then the timers. False
  // when start-up or the server failed.
  bool start(const Options& options) {
    // Start-up runs first, so a failed start-up's error reaches nobody but
    // standard error; the server is listening before the first tick.
    run([this] { access_->start(); });
    if (status_ != 0) return false;
    // The saved state, restored right after start-up (docs/state.md); what
    // the keeper says goes to standard error.
    std::string warning;
    const StateSettings state = StateSettingsFor(options, warning);
    if (!warning.empty()) std::cerr << "stepper-panel: " << warning << '\n';
    keeper_ = std::make_unique<StateKeeper>(*controller_, clock_, state, [](const std::string& message) {
      std::cerr << "stepper-panel: " << message << '\n';
    });
    keeper_->restore();
    if (options.serve) {
      server_ = StartRemote(*access_, options, std::cerr);
      if (!server_) return false;
      if (keeper_->positionsAreEstimates()) server_->dispatcher().setEstimateNotice(keeper_->estimateNotice());
    }
    if (mqtt_) mqtt_->start();
    stepTimer_.start();
    statusTimer_.start();
    return true;
  }

  // The close path, as when the window's close box is used: the port
  // closes and the lines keep their last byte (docs/api.md).
  void stop() {
    if (mqtt_) mqtt_->stop();  // "offline" on the broker before the panel closes.
    run([this] { access_->close(); });
  }
  int status() const { return status_; }

 private:
  void run(const std::function<void()>& handler) {
    if (dead_) return;
    try {
      handler();
    } catch (const ProgramError& error) {
      // The change stream has told every client; give them a moment to read it.
      dead_ = true;
      stepTimer_.stop();
      statusTimer_.stop();
      std::cerr << "stepper-panel: error " << error.number() << ": " << error.message() << '\n';
      if (server_) server_->flushClients(std::chrono::milliseconds(1000));
      status_ = 1;
      QCoreApplication::exit(1);
    } catch (const WindowClosed&) {
      // Stopped during a wait: the handler ends quietly.
    }
  }

  void closed() {
    dead_ = true;
    pump_.windowClosed();
    stepTimer_.stop();
    statusTimer_.stop();
    QCoreApplication::exit(status_);
  }

  SystemClock clock_;
  QtEventPump pump_{clock_};
  std::unique_ptr<PortStack> port_;
  SilentPlayer firstPlayer_, secondPlayer_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<ControllerAccess> access_;
  std::unique_ptr<StateKeeper> keeper_;
  std::unique_ptr<RemoteServer> server_;
  std::unique_ptr<MqttClient> mqtt_;
  QTimer stepTimer_, statusTimer_;
  bool dead_ = false;
  int status_ = 0;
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
