#pragma once
// A target frame drawn as the panel's group frames look: button face inside,
// an etched border (a shadow line with a light line inside it, and the other
// way round at the bottom and right) and the caption set into the top border
// line at the left. Fusion's group box puts the caption above a rounded box
// and tints the inside, so the frame paints itself.
#include <QWidget>

class FrameWidget : public QWidget {
  Q_OBJECT
 public:
  FrameWidget(QWidget* parent, const QString& caption);
  // The row of the top border line: through the middle of the caption.
  int borderTop() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};
