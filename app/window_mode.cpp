/*
 * Runs the window mode. It creates the Qt application with the Fusion style and builds a
 * `WindowSession`, returning 2 when that throws. It returns the session's status when start-up
 * fails; otherwise it runs the event loop until the session reports it has finished.
 */
#include "app/window_mode.h"

#include <QApplication>
#include <QStyleFactory>
#include <iostream>
#include <memory>
#include <stdexcept>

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
  // Connected before `start`, so the status passed to `finished` becomes the value `exec` returns.
  QObject::connect(session.get(), &WindowSession::finished, &app, &QApplication::exit);
  if (!session->start()) return session->status();
  return QApplication::exec();
}
