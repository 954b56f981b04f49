#pragma once
// The outline lines and unfilled shapes, painted as one transparent layer
// above the drawn elements (coloured panels, captions, pictures, lamps) and
// below the fields, buttons and frames. Captions' letters stay above it: the
// layer leaves out the letters' boxes, so an outline shows whole except
// where it runs through a caption's text.
#include <QLine>
#include <QRect>
#include <QWidget>
#include <vector>

#include "model/layout_table.h"
#include "window/panel_scale.h"

class CaptionWidget;

class OutlineLayer : public QWidget {
  Q_OBJECT
 public:
  explicit OutlineLayer(QWidget* parent);
  void addLine(const QLine& line);
  void addShape(const QRect& box, Shape shape);
  // A caption under the layer, in the same parent, whose letters go above it.
  void addCaption(const CaptionWidget* caption);
  // Lines and shapes are given at the layout's size and drawn at `scale`.
  void setScale(const PanelScale& scale);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QLine> lines_;
  std::vector<std::pair<QRect, Shape>> shapes_;
  std::vector<const CaptionWidget*> captions_;
  PanelScale scale_;
};
