#pragma once
// The panel drawn at a scale: every box of the layout multiplied by the same
// factor and shifted to centre the panel in its window. Edges are rounded,
// not sizes, so boxes that touch at scale 1 still touch; at scale 1 and no
// shift every box is exactly the layout's.
#include <QPoint>
#include <QRect>
#include <QtMath>

struct PanelScale {
  qreal factor = 1;
  QPoint shift;  // Where the panel's corner lies in the window.

  int x(int at) const { return qRound(at * factor) + shift.x(); }
  int y(int at) const { return qRound(at * factor) + shift.y(); }
  QPoint point(const QPoint& p) const { return {x(p.x()), y(p.y())}; }
  QRect box(const QRect& r) const {
    return QRect(QPoint(x(r.left()), y(r.top())),
                 QPoint(x(r.left() + r.width()) - 1, y(r.top() + r.height()) - 1));
  }
  // The same factor without the shift: for boxes inside a frame.
  PanelScale inside() const { return {factor, {}}; }
};
