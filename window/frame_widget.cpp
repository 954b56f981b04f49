#include "window/frame_widget.h"

#include <QPainter>

#include "window/colours.h"

namespace {
// Where the caption starts, and the gap the border leaves on either side of it.
constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 2;
}  // namespace

FrameWidget::FrameWidget(QWidget* parent, const QString& caption) : QWidget(parent), caption_(caption) {}

int FrameWidget::borderTop() const { return fontMetrics().height() / 2; }

void FrameWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor face = ResolveColour(colour::kButtonFace);
  painter.fillRect(rect(), face);

  // Etched: the shadow rectangle, then the light one a pixel further in and down.
  const int top = borderTop(), right = width() - 1, bottom = height() - 1;
  const QColor shadow(128, 128, 128), light(255, 255, 255);
  painter.setPen(shadow);
  painter.drawLine(0, top, right - 1, top);
  painter.drawLine(0, top, 0, bottom - 1);
  painter.drawLine(0, bottom - 1, right - 1, bottom - 1);
  painter.drawLine(right - 1, top, right - 1, bottom - 1);
  painter.setPen(light);
  painter.drawLine(1, top + 1, right - 2, top + 1);
  painter.drawLine(1, top + 1, 1, bottom - 2);
  painter.drawLine(0, bottom, right, bottom);
  painter.drawLine(right, top, right, bottom);

  if (caption_.isEmpty()) return;
  const int advance = fontMetrics().horizontalAdvance(caption_);
  painter.fillRect(kCaptionLeft - kCaptionGap, top, advance + 2 * kCaptionGap, 2, face);
  painter.setPen(ResolveColour(colour::kButtonText));
  painter.drawText(kCaptionLeft, fontMetrics().ascent(), caption_);
}
