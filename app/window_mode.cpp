#include "app/window_mode.h"

#include <QApplication>
#include <QStyleFactory>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/remote_start.h"
#include "app/window_session.h"

int RunWindow(int argc, char** argv, const Options& options) {
  QApplication app(argc, argv);
  // Fusion draws the same on every desktop, so the fixed layout looks as designed.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  std::unique_ptr<WindowSession> session;
  try {
    session = std::make_unique<WindowSession>(options);
  } catch (const std::runtime_error& e) {
    std::cerr << "stepper-panel: " << e.what() << '\n';
    return 2;
  }
  QObject::connect(session.get(), &WindowSession::finished, &app, &QApplication::exit);
  if (!session->start()) return 1;
  std::unique_ptr<RemoteServer> server;
  if (options.serve) {
    server = StartRemote(session->panel(), options, std::cerr);
    if (!server) return 2;
    // Start-up has returned, and with it the restore: the flag is settled.
    if (const StateKeeper* keeper = session->stateKeeper();
        keeper != nullptr && keeper->positionsAreEstimates())
      server->dispatcher().setEstimateNotice(keeper->estimateNotice());
  }
  return QApplication::exec();
}
