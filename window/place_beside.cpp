#include "window/place_beside.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int kGap = 12;
}

QPoint BesidePosition(const QRect& anchorFrame, const QSize& frameSize, const QRect& available) {
  int x = anchorFrame.right() + 1 + kGap;
  if (x + frameSize.width() > available.right() + 1) {
    x = anchorFrame.left() - kGap - frameSize.width();
    if (x < available.left()) x = available.right() + 1 - frameSize.width();
  }
  x = std::max(x, available.left());
  const int y = std::clamp(anchorFrame.top(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - frameSize.height()));
  return {x, y};
}

void PlaceBeside(QWidget& window, const QWidget& anchor) {
  const QScreen* screen = anchor.screen();
  // The frame is not known before the window is shown: assume the anchor's.
  const QSize frame = window.size() + (anchor.frameGeometry().size() - anchor.size());
  if (screen != nullptr)
    window.move(BesidePosition(anchor.frameGeometry(), frame, screen->availableGeometry()));
  window.show();
}
