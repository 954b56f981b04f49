#pragma once
// Where a second window opens beside the panel: to its right if it fits on
// the screen, else to its left, else against the screen's right edge (over
// the panel, rather than off the screen).
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

QPoint BesidePosition(const QRect& anchorFrame, const QSize& frameSize, const QRect& available);
// Moves `window` beside `anchor` on the anchor's screen and shows it.
void PlaceBeside(QWidget& window, const QWidget& anchor);
