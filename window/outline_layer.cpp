/*
 * Collects lines and unfilled shapes given at layout size and paints them at the current scale in
 * one layer. Before painting it clips out the letter boxes of every registered caption that isn't
 * hidden.
 */
#include "window/outline_layer.h"

#include <QPainter>

#include "window/caption_widget.h"
#include "window/colours.h"
#include "window/widgets.h"

OutlineLayer::OutlineLayer(QWidget* parent) : QWidget(parent) {
  // The layer lies over other widgets, and mouse events pass through to them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OutlineLayer::addLine(const QLine& line) { lines_.push_back(line); }

void OutlineLayer::addShape(const QRect& box, Shape shape) { shapes_.emplace_back(box, shape); }

void OutlineLayer::addCaption(const CaptionWidget* caption) { captions_.push_back(caption); }

void OutlineLayer::setScale(const PanelScale& scale) {
  scale_ = scale;
  update();
}

void OutlineLayer::paintEvent(QPaintEvent*) {
  QRegion visible(rect());
  for (const CaptionWidget* caption : captions_) {
    if (caption->isHidden()) continue;
    // The caption may sit deeper in the parent's tree. Its origin mapped into the parent, minus
    // the layer's own position, gives the offset of its letter boxes in layer coordinates.
    const QPoint offset = caption->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    for (const QRect& letters : caption->inkRects()) visible -= letters.translated(offset);
  }
  QPainter painter(this);
  painter.setClipRegion(visible);
  painter.setPen(QPen(ResolveColour(colour::kWindowText), 1));
  for (const QLine& line : lines_) painter.drawLine(scale_.point(line.p1()), scale_.point(line.p2()));
  for (const auto& [box, shape] : shapes_) PaintShape(painter, scale_.box(box), shape, std::nullopt);
}
