#pragma once
// Where a second window opens beside the panel: to its right if it fits on
// the screen, else to its left, else against the screen's right edge, where
// it overlaps the panel (the caller keeps the panel on top) rather than
// opening off the screen.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

QPoint BesidePosition(const QRect& anchorFrame, const QSize& frameSize, const QRect& available);
// Moves `window` beside `anchor` on the anchor's screen and shows it.
void PlaceBeside(QWidget& window, const QWidget& anchor);

// The largest size of the shape of `natural` within `room`; `natural` itself
// when it fits (a window opens no larger than its own size).
QSize FitInside(const QSize& natural, const QSize& room);
// Whether windows of these sizes fit side by side (with the gap) in `available`.
bool FitBeside(const QSize& first, const QSize& second, const QRect& available);
// The screen a new window opens on: its available area, or none offscreen,
// where there is no screen to fit (the window keeps its own size there).
std::optional<QRect> AvailableArea();
// Shows `window` at the largest size of its shape that `available` holds,
// and once the window manager has framed it, shrinks it further and moves
// it if the frame leaves the screen.
void ShowOnScreen(QWidget& window, const QRect& available);
