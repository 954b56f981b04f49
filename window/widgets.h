#pragma once
// The few widgets the panel needs that Qt does not have as such. They only
// paint and report clicks: no logic lives in them.
#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <optional>

#include "model/colour.h"
#include "model/layout_table.h"

// A button painted exactly in its own colour, with a raised bevel and its
// caption centred and wrapped at word boundaries.
class PanelButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PanelButton(QWidget* parent) : QAbstractButton(parent) {}
  void setBackColour(Colour value);
  Colour backColour() const { return back_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colour back_ = colour::kButtonFace;
};

// Draws a lamp (filled) or an outline shape (no fill) in `box`, with a
// one-pixel border in the window-text colour.
void PaintShape(QPainter& painter, const QRect& box, Shape shape, const std::optional<QColor>& fill);

// A lamp (filled with its colour) or an outline shape, with a one-pixel
// border in the window-text colour. Clicks pass through it.
class ShapeWidget : public QWidget {
  Q_OBJECT
 public:
  ShapeWidget(QWidget* parent, Shape shape, bool filled);
  void setFillColour(Colour value);
  Colour fillColour() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
  bool filled_;
  Colour fill_ = colour::kWindowBackground;
};

// A picture, scaled to its box or at its natural size; clickable pictures
// report a left click.
class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  PictureWidget(QWidget* parent, const QPixmap& picture, bool naturalSize, bool clickable);
  // A picture at its natural size is drawn this much larger (the panel's scale).
  void setScale(qreal factor);
  void setPicture(const QPixmap& picture);

 signals:
  void clicked();
  // A clickable picture's left button went down, and came up (anywhere).
  void pressedDown();
  void releasedUp();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  bool naturalSize_;
  bool clickable_;
  bool pressed_ = false;
  qreal scale_ = 1;
};

// The window's client area: the button-face background (the outline lines are
// drawn by the OutlineLayer, above the captions' backgrounds and pictures).
class PanelBackground : public QWidget {
  Q_OBJECT
 public:
  explicit PanelBackground(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};
