#include "app/headless_mode.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/panel_runtime.h"

namespace {
// SIGTERM and SIGINT arrive on a socket pair, so the shutdown runs on the
// event loop rather than inside the signal handler.
int signalPipe[2] = {-1, -1};
void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

bool CatchStopSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}
}  // namespace

int RunHeadless(int argc, char** argv, const Options& options) {
  QCoreApplication app(argc, argv);
  if (!CatchStopSignals()) {
    std::cerr << "stepper-panel: cannot set up the stop signals\n";
    return 2;
  }
  // A headless panel plays no sound; each cue still reaches subscribers on
  // the change stream.
  PanelRuntime::Front front;
  front.say = [](const std::string& message) { std::cerr << "stepper-panel: " << message << '\n'; };
  front.exit = [](int status) { QCoreApplication::exit(status); };
  std::unique_ptr<PanelRuntime> runtime;
  try {
    runtime = std::make_unique<PanelRuntime>(options, std::move(front), std::cerr);
  } catch (const std::runtime_error& e) {
    std::cerr << "stepper-panel: " << e.what() << '\n';
    return 2;
  }
  QSocketNotifier stopSignal(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(&stopSignal, &QSocketNotifier::activated, [&runtime] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    std::cerr << "stepper-panel: stopping\n";
    runtime->shutdown(0);
  });
  if (!runtime->start()) return runtime->status();
  const int status = QCoreApplication::exec();
  return runtime->status() != 0 ? runtime->status() : status;
}
