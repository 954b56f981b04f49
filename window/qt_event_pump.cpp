#include "window/qt_event_pump.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

void QtEventPump::processPendingEvents(std::chrono::microseconds deadline) {
  if (closed_) throw WindowClosed();
  const auto remaining = deadline - clock_.sinceStart();
  // Whole milliseconds, rounded up, and at least one: the wait ends only once
  // its duration has strictly passed.
  const long long ms = std::max<long long>(1, (remaining.count() + 999) / 1000);
  QEventLoop loop;
  QTimer deadlineTimer;
  deadlineTimer.setTimerType(Qt::PreciseTimer);
  deadlineTimer.setSingleShot(true);
  QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadlineTimer.start(static_cast<int>(std::min<long long>(ms, 24LL * 3600 * 1000)));
  loop.exec();
  if (closed_) throw WindowClosed();
}
