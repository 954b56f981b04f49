#include "app/window_mode.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/window_session.h"

int RunWindow(int argc, char** argv, const Options& options) {
  QApplication app(argc, argv);
  // Fusion draws the same on every desktop, so the fixed layout looks as designed.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  WindowSession session(options);
  QObject::connect(&session, &WindowSession::finished, &app, &QApplication::exit);
  if (!session.start()) return 1;
  return QApplication::exec();
}
