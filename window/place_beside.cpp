/*
 * Works out where a window opens and at what size, and shows it there. BesidePosition is the pure
 * geometry that PlaceBeside applies on the anchor's screen, and FitInside and FitBeside are size
 * tests. AvailableArea gives the primary screen's area, or none on the offscreen platform.
 * ShowOnScreen first fits the window's own size, then checks twice more on single-shot timers,
 * once the frame is known, shrinking and moving it so the whole frame stays inside.
 */
#include "window/place_beside.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int kGap = 12;
}

QPoint BesidePosition(const QRect& anchorFrame, const QSize& frameSize, const QRect& available) {
  // QRect::right() is left + width - 1, hence the +1: an anchor frame at left 0 and width 400 has
  // right 399, so the window starts at 412.
  int x = anchorFrame.right() + 1 + kGap;
  if (x + frameSize.width() > available.right() + 1) {
    x = anchorFrame.left() - kGap - frameSize.width();
    // Fits on neither side: against the screen's right edge, overlapping the anchor.
    if (x < available.left()) x = available.right() + 1 - frameSize.width();
  }
  x = std::max(x, available.left());
  // The outer max keeps clamp's low bound at or below its high bound when the frame is taller than
  // the area; the top edge then wins.
  const int y = std::clamp(anchorFrame.top(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - frameSize.height()));
  return {x, y};
}

void PlaceBeside(QWidget& window, const QWidget& anchor) {
  const QScreen* screen = anchor.screen();
  // The frame is not known before the window is shown: assume the anchor's.
  const QSize frame = window.size() + (anchor.frameGeometry().size() - anchor.size());
  // With no screen the window is shown where it already is.
  if (screen != nullptr)
    window.move(BesidePosition(anchor.frameGeometry(), frame, screen->availableGeometry()));
  window.show();
}

QSize FitInside(const QSize& natural, const QSize& room) {
  // Only ever shrinks: a window smaller than the room keeps its size.
  if (natural.width() <= room.width() && natural.height() <= room.height()) return natural;
  return natural.scaled(room, Qt::KeepAspectRatio);
}

bool FitBeside(const QSize& first, const QSize& second, const QRect& available) {
  return first.width() + kGap + second.width() <= available.width() &&
         std::max(first.height(), second.height()) <= available.height();
}

std::optional<QRect> AvailableArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || QGuiApplication::platformName() == "offscreen") return std::nullopt;
  return screen->availableGeometry();
}

void ShowOnScreen(QWidget& window, const QRect& available) {
  window.resize(FitInside(window.size(), available.size()));
  window.show();
  // The frame is known only once the window manager has put it on: then
  // the frame, not just the window, must fit.
  const auto keepOn = [&window, available] {
    const QSize frame = window.frameGeometry().size() - window.size();
    // The room left for the client area once the frame's borders and title are taken off.
    const QSize fitted = FitInside(window.size(), available.size() - frame);
    if (fitted != window.size()) window.resize(fitted);
    const QRect placed = window.frameGeometry();
    if (!available.contains(placed))
      window.move(std::clamp(placed.left(), available.left(),
                             std::max(available.left(), available.right() + 1 - placed.width())),
                  std::clamp(placed.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - placed.height())));
  };
  // Each timer runs keepOn once and then deletes itself; because it is the window's child, it also
  // goes if the window is destroyed before it fires.
  for (const int delay : {100, 500}) {
    auto* timer = new QTimer(&window);  // The window's child: it goes with the window.
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &window, [keepOn, timer] {
      keepOn();
      timer->deleteLater();
    });
    timer->start(delay);
  }
}
