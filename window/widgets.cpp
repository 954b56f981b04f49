/*
 * Paints the panel's own widgets: a bevelled button caption, lamps and outlines through the shared
 * PaintShape, pictures scaled or at natural size, and the background fill. Colours go through
 * ResolveColour at paint time, so each setter only stores its value and calls update().
 */
#include "window/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "window/colours.h"

void PanelButton::setBackColour(Colour value) {
  back_ = value;
  update();
}

void PanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  // The outer lines drawn below paint over this fill's edge pixels.
  painter.fillRect(r, ResolveColour(back_));

  // A two-pixel bevel: light above and left, dark below and right; the other
  // way round while pressed.
  const bool sunken = isDown();
  const QColor light = Qt::white, shadow = QColor(128, 128, 128), dark = Qt::black;
  painter.setPen(sunken ? dark : light);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(sunken ? light : dark);
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
  // The inner grey line deepens only the raised bevel.
  if (!sunken) {
    painter.setPen(shadow);
    painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  }

  // The caption is inset 4 by 3 pixels and moves one pixel down and right while pressed, so it
  // looks pushed in; the clip a line further down keeps wrapped text off the two-pixel bevel.
  const QRect textArea = r.adjusted(4, 3, -4, -3).translated(sunken ? 1 : 0, sunken ? 1 : 0);
  painter.setPen(ResolveColour(colour::kButtonText));
  painter.setFont(font());
  painter.setClipRect(r.adjusted(2, 2, -2, -2));
  painter.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap, text());

  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = r.adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

ShapeWidget::ShapeWidget(QWidget* parent, Shape shape, bool filled)
    : QWidget(parent), shape_(shape), filled_(filled) {
  // Clicks reach whatever lies beneath the shape.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::setFillColour(Colour value) {
  fill_ = value;
  update();
}

void PaintShape(QPainter& painter, const QRect& box, Shape shape, const std::optional<QColor>& fill) {
  painter.save();
  // Only curves are smoothed; a rectangle stays sharp on whole pixels.
  painter.setRenderHint(QPainter::Antialiasing, shape != Shape::Rectangle);
  painter.setPen(QPen(ResolveColour(colour::kWindowText), 1));
  painter.setBrush(fill ? QBrush(*fill) : Qt::NoBrush);
  // The half-pixel inset puts the one-pixel pen's centre on the box's edge pixels: a box 10 wide,
  // x 0 to 9, gives an edge from 0.5 to 9.5.
  QRectF edge = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  switch (shape) {
    case Shape::Circle: {
      // The largest circle centred in the box.
      const qreal side = std::min(edge.width(), edge.height());
      edge = QRectF(edge.center().x() - side / 2, edge.center().y() - side / 2, side, side);
      painter.drawEllipse(edge);
      break;
    }
    case Shape::Oval: painter.drawEllipse(edge); break;
    case Shape::Rectangle:
    // None is drawn as a plain rectangle.
    case Shape::None: painter.drawRect(edge); break;
  }
  painter.restore();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An unfilled shape passes no colour, so PaintShape uses no brush.
  PaintShape(painter, rect(), shape_, filled_ ? std::optional(ResolveColour(fill_)) : std::nullopt);
}

PictureWidget::PictureWidget(QWidget* parent, const QPixmap& picture, bool naturalSize, bool clickable)
    : QWidget(parent), picture_(picture), naturalSize_(naturalSize), clickable_(clickable) {
  // A picture that cannot be clicked lets the mouse through to what lies beneath.
  if (clickable_)
    setCursor(Qt::PointingHandCursor);
  else
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureWidget::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureWidget::setScale(qreal factor) {
  scale_ = factor;
  update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawn from the top-left at the scaled size, not stretched to the widget: 100x50 at scale 1.5
  // fills 150x75.
  if (naturalSize_ && scale_ != 1)
    painter.drawPixmap(QRect(0, 0, qRound(picture_.width() * scale_), qRound(picture_.height() * scale_)),
                       picture_);
  else if (naturalSize_)
    painter.drawPixmap(0, 0, picture_);
  else
    painter.drawPixmap(rect(), picture_);
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
  // Only a left press on a clickable picture arms the click.
  pressed_ = clickable_ && event->button() == Qt::LeftButton;
  if (pressed_) emit pressedDown();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  // releasedUp follows every armed left release, wherever it lands; clicked also needs the pointer
  // still inside the widget.
  if (pressed_ && event->button() == Qt::LeftButton) emit releasedUp();
  const bool inside = rect().contains(event->position().toPoint());
  if (pressed_ && event->button() == Qt::LeftButton && inside) {
    pressed_ = false;
    emit clicked();
  }
  pressed_ = false;
}

void PanelBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ResolveColour(colour::kButtonFace));
}
