/*
 * Wraps a caption, shrinks its font when needed, and paints it. SplitUnits cuts the text into
 * units that may not be broken, each with the blanks before it. LayOutCaption shrinks the font
 * until the widest unit fits the width, then packs units into lines, filling each line before
 * starting the next. CaptionWidget caches the lines, each with its baseline and ink box, in
 * placed_. setPlacement, font changes and resizes clear that cache, and paintEvent, inkRects and
 * shownLayout rebuild it on first use.
 */
#include "window/caption_widget.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A caption cut into what may not be broken: each unit with the blanks before it.
struct Units {
  QString lead;  // Blanks before the first word.
  QStringList separators;
  QStringList units;
};

Units SplitUnits(const QString& text) {
  Units split;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == ' ') ++i;
  split.lead = text.left(i);
  while (i < n) {
    const qsizetype blanks = i;
    while (i < n && text[i] == ' ') ++i;
    if (i == n) break;  // Trailing blanks show nothing.
    const qsizetype start = i;
    while (i < n && text[i] != ' ') ++i;
    // A word opening a parenthesis takes the words up to the one closing it.
    if (text[start] == '(' && !text.mid(start, i - start).contains(')')) {
      // With no closing parenthesis further on, the word stays a unit of its own; otherwise i
      // jumps to the ')' and runs on to the next blank, so "(low speed) x" gives the unit "(low
      // speed)".
      const qsizetype close = text.indexOf(')', i);
      if (close >= 0) {
        i = close;
        while (i < n && text[i] != ' ') ++i;
      }
    }
    // separators[k] holds the blanks before units[k]; separators[0] is always empty because the
    // leading blanks were already taken into lead.
    split.separators << text.mid(blanks, start - blanks);
    split.units << text.mid(start, i - start);
  }
  return split;
}

// The first unit is measured with the lead blanks, since they never leave the first line.
qreal WidestUnit(const Units& split, const QFontMetricsF& metrics) {
  qreal widest = 0;
  for (qsizetype k = 0; k < split.units.size(); ++k)
    widest =
        std::max(widest, metrics.horizontalAdvance(k == 0 ? split.lead + split.units[0] : split.units[k]));
  return widest;
}

QFont Scaled(const QFont& font, qreal factor) {
  QFont scaled = font;
  // Pixel sizes are floored to whole pixels and kept at least 1; point sizes scale fractionally,
  // with a floor of 1 point.
  if (font.pixelSize() > 0)
    scaled.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * factor))));
  else
    scaled.setPointSizeF(std::max(1.0, font.pointSizeF() * factor));
  return scaled;
}

}  // namespace

CaptionLayout LayOutCaption(const QString& text, const QFont& font, int width) {
  const Units split = SplitUnits(text);
  CaptionLayout layout{font, {}};
  if (split.units.isEmpty()) return layout;

  // Shrink only as far as needed: a step from the measured ratio, then one
  // pixel at a time, since advances do not scale exactly with the size.
  qreal widest = WidestUnit(split, QFontMetricsF(layout.font));
  // A width of zero or less skips shrinking and leaves every unit on a line of its own.
  if (widest > width && width > 0) {
    // For example, a widest unit of 120 at 20 px in a width of 100 scales by 0.833 to 16 px, and
    // then the loop steps down by 3% until the unit fits.
    layout.font = Scaled(font, width / widest);
    for (int step = 0; step < 64 && WidestUnit(split, QFontMetricsF(layout.font)) > width; ++step) {
      const QFont smaller = Scaled(layout.font, 0.97);
      // Stops once 3% no longer changes the size, as at 1 px, where the floor and the minimum keep
      // it at 1; the 64-step cap bounds the loop otherwise.
      if (smaller.pixelSize() == layout.font.pixelSize() && smaller.pointSizeF() == layout.font.pointSizeF())
        break;
      layout.font = smaller;
    }
  }

  const QFontMetricsF metrics(layout.font);
  QString line = split.lead + split.units[0];
  for (qsizetype k = 1; k < split.units.size(); ++k) {
    // A unit joins the line together with its blanks if the result fits; if not, it starts a new
    // line without them. A unit still too wide fills a line alone.
    const QString longer = line + split.separators[k] + split.units[k];
    if (metrics.horizontalAdvance(longer) <= width) {
      line = longer;
    } else {
      layout.lines << line;
      line = split.units[k];
    }
  }
  layout.lines << line;
  return layout;
}

CaptionWidget::CaptionWidget(QWidget* parent, const QString& text, Placement placement, bool border)
    : QWidget(parent), text_(text), placement_(placement), border_(border) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CaptionWidget::setColours(const QColor& back, const QColor& fore) {
  back_ = back;
  fore_ = fore;
  update();
}

void CaptionWidget::setPlacement(Placement placement) {
  placement_ = placement;
  placed_.reset();
  update();
}

void CaptionWidget::changeEvent(QEvent* event) {
  // The wrap and metrics depend on the font, so the cached placement is stale.
  if (event->type() == QEvent::FontChange) placed_.reset();
  QWidget::changeEvent(event);
}

void CaptionWidget::resizeEvent(QResizeEvent* event) {
  placed_.reset();
  QWidget::resizeEvent(event);
}

QRect CaptionWidget::textArea() const {
  if (!border_) return rect();
  // Inside the border, and half an "x" down from it, as Qt's own labels indent
  // top-aligned text in a frame.
  return rect().adjusted(1, 1 + fontMetrics().horizontalAdvance('x') / 2, -1, -1);
}

CaptionLayout CaptionWidget::shownLayout() const { return placed().layout; }

const CaptionWidget::Placed& CaptionWidget::placed() const {
  if (placed_) return *placed_;
  const QRect area = textArea();
  const CaptionLayout layout = LayOutCaption(text_, font(), area.width());
  const QFontMetricsF metrics(layout.font);
  std::vector<PlacedLine> lines;
  qreal baseline = area.top() + metrics.ascent();
  for (const QString& line : layout.lines) {
    // Leading blanks are skipped for the ink box, which is then offset by their advance.
    qsizetype lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    const qreal advance = metrics.horizontalAdvance(line);
    const qreal x = placement_ == Placement::Left ? area.left() : area.left() + (area.width() - advance) / 2;
    const QRectF ink = metrics.tightBoundingRect(line.mid(lead))
                           .translated(x + metrics.horizontalAdvance(line.left(lead)), baseline);
    lines.push_back({line, QPointF(x, baseline), ink});
    baseline += metrics.lineSpacing();
  }
  // OnInk lines were first centred across like Centred; all lines then move together so the union
  // of their ink meets the centre of the area.
  if (placement_ == Placement::OnInk && !lines.empty()) {
    QRectF letters = lines.front().ink;
    for (const PlacedLine& line : lines) letters = letters.united(line.ink);
    const QPointF shift = QRectF(area).center() - letters.center();
    for (PlacedLine& line : lines) {
      line.baseline += shift;
      line.ink.translate(shift);
    }
  }
  // Whole pixels, so that hinted glyphs land where the ink was measured.
  for (PlacedLine& line : lines) {
    const QPointF snapped(std::round(line.baseline.x()), std::round(line.baseline.y()));
    line.ink.translate(snapped - line.baseline);
    line.baseline = snapped;
  }
  placed_ = Placed{layout, std::move(lines)};
  return *placed_;
}

QList<QRect> CaptionWidget::inkRects() const {
  QList<QRect> rects;
  // toAlignedRect rounds outward, so each rectangle covers the whole ink box.
  for (const PlacedLine& line : placed().lines) rects << line.ink.toAlignedRect();
  return rects;
}

void CaptionWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (back_.isValid()) painter.fillRect(rect(), back_);
  if (border_) {
    painter.setPen(fore_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  painter.setFont(placed().layout.font);
  painter.setPen(fore_);
  // Clipping to the text area keeps the text off the border.
  painter.setClipRect(textArea());
  for (const PlacedLine& line : placed().lines) painter.drawText(line.baseline, line.text);
}
