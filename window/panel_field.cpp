/*
 * Draws Qt's line edit without its frame and, when asked, paints a two-ring sunken bevel over the
 * edges after Qt's own painting.
 */
#include "window/panel_field.h"

#include <QPainter>

#include "window/colours.h"

PanelField::PanelField(QWidget* parent, bool sunkenBorder) : QLineEdit(parent), sunkenBorder_(sunkenBorder) {
  // Qt's frame is off in both cases.
  setFrame(false);
  // The text keeps clear of the border that is drawn over the edges.
  if (sunkenBorder_) setTextMargins(1, 1, 1, 1);
}

void PanelField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!sunkenBorder_) return;
  QPainter painter(this);
  const int right = width() - 1, bottom = height() - 1;
  // Each ring's top and left lines stop one pixel short, so the bottom and right lines own the
  // corners. Inset 0 is the outer ring and inset 1 the inner.
  const auto bevel = [&](int inset, const QColor& aboveLeft, const QColor& belowRight) {
    painter.setPen(aboveLeft);
    painter.drawLine(inset, inset, right - inset - 1, inset);
    painter.drawLine(inset, inset, inset, bottom - inset - 1);
    painter.setPen(belowRight);
    painter.drawLine(inset, bottom - inset, right - inset, bottom - inset);
    painter.drawLine(right - inset, inset, right - inset, bottom - inset);
  };
  bevel(0, QColor(128, 128, 128), Qt::white);
  bevel(1, Qt::black, ResolveColour(colour::kButtonFace));
}
