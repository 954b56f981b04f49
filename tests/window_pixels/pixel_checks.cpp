/*
 * Checks a grabbed panel image against where the window puts its widgets, reporting faults as
 * sentences rather than failing. Most checks walk LayoutItems, turn each item into a widget box in
 * window coordinates with boxOf, and sample colours of the shot there. CheckOutlines instead takes
 * its points from the layout's own twip coordinates. The small colour helpers, the Ink bounding
 * box and Trace are shared by the checks, and AllPixelChecks hands out the five checks under their
 * names from one static table.
 */
#include "tests/window_pixels/pixel_checks.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>

#include "model/layout_table.h"
#include "window/caption_widget.h"
#include "window/panel_window.h"

namespace {

QWidget* named(const PanelWindow& window, std::string_view name) { return window.widgetNamed(name); }

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A widget's box in window coordinates.
QRect boxOf(const PanelWindow& window, const QWidget* widget) {
  // mapTo gives the widget's top-left relative to the window, so the box indexes the shot directly
  // only when the shot's origin is the window's.
  return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

int maxChannel(const QColor& c) { return std::max({c.red(), c.green(), c.blue()}); }
// Integer luminance with per-mille weights: white gives 255, while pure blue (0,0,255) gives only
// 114*255/1000 = 29.
int luminance(const QColor& c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; }
// Every channel must be within `tolerance`, inclusive, for two colours to count as near.
bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
QString at(QPoint p) { return QString("(%1,%2)").arg(p.x()).arg(p.y()); }
QString rgb(const QColor& c) { return QString("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// A bounding box grown point by point. It starts inverted so that empty() holds until the first
// add; after add(5,7), left and right are both 5.
struct Ink {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
    bottom = std::max(bottom, y);
  }
  bool empty() const { return left > right; }
};

// Where the ink of `text` should start and end when the line `lead + text`
// is centred in `box` at `font`.
std::pair<double, double> CentredInk(const QFont& font, const QRect& box, const QString& lead,
                                     const QString& text) {
  // The line `lead + text` is centred as a whole, and the text then starts after the lead's
  // advance. For example, box left 100, width 200, full advance 120 and lead advance 40 give start
  // = 100 + 40 + 40 = 180.
  const QFontMetricsF metrics(font);
  const double start = box.left() + (box.width() - metrics.horizontalAdvance(lead + text)) / 2 +
                       metrics.horizontalAdvance(lead);
  // tightBoundingRect measures ink relative to the pen position, so its left and right shift
  // `start` onto the first and last inked columns.
  const QRectF ink = metrics.tightBoundingRect(text);
  return {start + ink.left(), start + ink.right() - 1};  // The last column of ink, not the edge after it.
}

}  // namespace

QStringList CheckBannerLines(const QImage& shot, const PanelWindow& window) {
  const auto* banner = qobject_cast<const CaptionWidget*>(named(window, "Label23"));
  if (banner == nullptr) return {"the banner Label23 is not a caption widget"};
  const QRect box = boxOf(window, banner);
  // The pixel one in from the banner's corner is taken as background, which assumes no letter
  // reaches it.
  const QColor back = shot.pixelColor(box.topLeft() + QPoint(1, 1));

  // Rows holding text (light letters on the blue banner), grouped into lines.
  std::vector<Ink> lines;
  // A line of text is a run of consecutive rows holding ink. The first ink pixel after a blank row
  // opens a new Ink, and a row with no ink closes the run.
  bool inLine = false;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    bool any = false;
    for (int x = box.left(); x <= box.right(); ++x) {
      // Ink means a luminance at least 40 away from the background, light or dark.
      if (std::abs(luminance(shot.pixelColor(x, y)) - luminance(back)) < 40) continue;
      if (!inLine) lines.emplace_back();
      lines.back().add(x, y);
      any = inLine = true;
    }
    if (!any) inLine = false;
  }
  // Any count other than two stops the check with that single fault, because the lines could not
  // be paired with the expected texts.
  if (lines.size() != 2) return {QString("the banner shows %1 lines of text, expected 2").arg(lines.size())};

  const QFont font = banner->shownLayout().font;
  const QString expected[2] = {"Velborne", "(Horizontal &Vertical Movements)"};
  // The title is measured with ten leading blanks, so its expected span is shifted right of a
  // plain centring.
  const QString leads[2] = {QString(10, ' '), QString()};
  QStringList faults;
  for (int k = 0; k < 2; ++k) {
    const auto [left, right] = CentredInk(font, box, leads[k], expected[k]);
    // Both ends may be off by up to two pixels.
    if (std::abs(lines[k].left - left) > 2 || std::abs(lines[k].right - right) > 2)
      faults << QString("banner line %1 has letters from x=%2 to %3; \"%4\" would span %5 to %6")
                    .arg(k + 1)
                    .arg(lines[k].left)
                    .arg(lines[k].right)
                    .arg(expected[k])
                    .arg(left, 0, 'f', 1)
                    .arg(right, 0, 'f', 1);
  }
  return faults;
}

QStringList CheckFrameCaptions(const QImage& shot, const PanelWindow& window) {
  const QColor shadow(128, 128, 128);
  QStringList faults;
  for (const LayoutItem& item : LayoutItems()) {
    if (item.kind != LayoutKind::Frame) continue;
    const QString name = qt(item.name);
    const QRect frame = boxOf(window, named(window, item.name));
    // The top border row, looked for well right of the caption.
    const int column = frame.right() - 20;
    int border = -1;
    for (int y = frame.top(); y < frame.top() + 30 && border < 0; ++y)
      if (near(shot.pixelColor(column, y), shadow, 24)) border = y;
    if (border < 0) {
      faults << name + ": no shadow-grey top border found at x=" + QString::number(column);
      continue;
    }
    // The row directly under the dark border must be near white, with luminance 230 or more.
    if (luminance(shot.pixelColor(column, border + 1)) < 230)
      faults << name + ": the top border is not etched (no light row under the dark one)";
    if (!near(shot.pixelColor(frame.left() + 2, border), shadow, 24))
      faults << name + ": the top border does not start left of the caption";

    // The caption's rows: the border runs through their middle (on a panel
    // scaled down, the fields inside the frame begin not far below).
    Ink caption;
    // The caption is searched from the frame's top to as far below the border as the border lies
    // below the top. With top 50 and border 57, rows 50 to 65 are searched, over columns left+2 to
    // left+79; dark means no channel reaches 100.
    for (int y = frame.top(); y <= border + (border - frame.top()) + 1; ++y)
      for (int x = frame.left() + 2; x < frame.left() + 80; ++x)
        if (maxChannel(shot.pixelColor(x, y)) < 100) caption.add(x, y);
    if (caption.empty()) {
      faults << name + ": no caption text near the top left";
      continue;
    }
    // The border must lie strictly between the caption's first and last inked rows.
    if (!(caption.top < border && border < caption.bottom))
      faults << QString("%1: the caption spans rows %2-%3, the border runs at row %4")
                    .arg(name)
                    .arg(caption.top)
                    .arg(caption.bottom)
                    .arg(border);
    // Two pixels left of the letters, in the gap the border leaves (the
    // column next to them may be a small font's grey edge).
    if (near(shot.pixelColor(caption.left - 2, border), shadow, 24))
      faults << name + ": the border line runs through the caption's letters, at " +
                    at(QPoint(caption.left - 2, border));

    // The inner items are those whose layout frame names this frame.
    for (const LayoutItem& inner : LayoutItems()) {
      if (inner.frame != item.name) continue;
      const QRect box = boxOf(window, named(window, inner.name));
      if (inner.kind == LayoutKind::Field && box.top() <= border + 1)
        faults << QString("%1: field %2 starts at row %3, on the border")
                      .arg(name, qt(inner.name))
                      .arg(box.top());
      if (inner.kind == LayoutKind::Caption) {
        const QColor face = shot.pixelColor(box.topLeft() + QPoint(1, 1));
        // Left of the caption, clear of the frame's two border columns.
        const QPoint inside(std::max(box.left() - 4, frame.left() + 3), box.center().y());
        if (!near(shot.pixelColor(inside), face, 2))
          faults << QString("%1: inside is %2 at %3 but caption %4 is %5")
                        .arg(name, rgb(shot.pixelColor(inside)), at(inside), qt(inner.name), rgb(face));
      }
    }
  }
  return faults;
}

QStringList CheckFieldBorders(const QImage& shot, const PanelWindow& window) {
  QStringList faults;
  for (const LayoutItem& item : LayoutItems()) {
    if (item.kind != LayoutKind::Field) continue;
    const auto* field = qobject_cast<const QLineEdit*>(named(window, item.name));
    const QRect r = boxOf(window, field);
    const QString name = qt(item.name);
    const int midX = r.center().x(), midY = r.center().y();
    if (item.flags & layout_flag::kNoBorder) {
      // Its own colour as shown (the logic may have changed it), clear of the centred text.
      const QColor back = shot.pixelColor(r.topLeft() + QPoint(3, 3));
      for (QPoint p :
           {QPoint(midX, r.top()), QPoint(r.left(), midY), QPoint(midX, r.bottom()), QPoint(r.right(), midY)})
        if (!near(shot.pixelColor(p), back, 8))
          faults << QString("%1 has no border but shows %2 at its edge %3")
                        .arg(name, rgb(shot.pixelColor(p)), at(p));
      continue;
    }
    // Inset 0 is the outer border ring and inset 1 the inner. On each, the top and left must be at
    // least 60 darker than the bottom and right; top 100 against bottom 150 fails, since 160 >
    // 150.
    for (int inset = 0; inset < 2; ++inset) {
      const QColor top = shot.pixelColor(midX, r.top() + inset),
                   left = shot.pixelColor(r.left() + inset, midY);
      const QColor bottom = shot.pixelColor(midX, r.bottom() - inset);
      const QColor right = shot.pixelColor(r.right() - inset, midY);
      if (luminance(top) + 60 > luminance(bottom) || luminance(left) + 60 > luminance(right))
        faults << QString("%1 border row %2 is not two-tone: top %3, left %4, bottom %5, right %6")
                      .arg(name)
                      .arg(inset + 1)
                      .arg(rgb(top), rgb(left), rgb(bottom), rgb(right));
    }
  }
  return faults;
}

namespace {

// Where an outline may rightly be hidden: under captions' letters and under
// fields, buttons and frames.
std::vector<QRect> Covers(const PanelWindow& window) {
  std::vector<QRect> covers;
  for (const LayoutItem& item : LayoutItems()) {
    const QWidget* widget = named(window, item.name);
    // Captions cover only their inked rectangles, moved from caption to window coordinates, so an
    // outline passing beside the letters is still checked.
    if (auto* caption = qobject_cast<const CaptionWidget*>(widget)) {
      const QPoint offset = boxOf(window, caption).topLeft();
      for (const QRect& letters : caption->inkRects()) covers.push_back(letters.translated(offset));
    } else if (item.frame.empty() && (item.kind == LayoutKind::Field || item.kind == LayoutKind::Button ||
                                      item.kind == LayoutKind::Frame)) {
      covers.push_back(boxOf(window, widget));
    }
  }
  return covers;
}

// Counts the points of an outline that are not drawn (a dark pixel within
// `reach` of the point) and not covered; notes the first.
struct Trace {
  // Holds references to the shot and the covers, so a Trace must not outlive either.
  Trace(const QImage& shot, const std::vector<QRect>& covers) : shot(shot), covers(covers) {}
  const QImage& shot;
  const std::vector<QRect>& covers;
  int missing = 0, total = 0;
  std::optional<QPoint> first;
  void visit(QPoint p, int reach) {
    // A covered point is skipped and not counted in `total`, so the fault's ratio counts only
    // points that had to be drawn.
    if (std::any_of(covers.begin(), covers.end(), [&](const QRect& r) { return r.contains(p); })) return;
    ++total;
    // Searches the (2·reach+1)² square around the point, ignoring neighbours outside the image.
    // Dark means every channel is below 110; reach 0 tests the point alone.
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (shot.rect().contains(p + QPoint(dx, dy)) && maxChannel(shot.pixelColor(p + QPoint(dx, dy))) < 110)
          return;
    ++missing;
    if (!first) first = p;
  }
};

}  // namespace

QStringList CheckOutlines(const QImage& shot, const PanelWindow& window) {
  const std::vector<QRect> covers = Covers(window);
  QStringList faults;
  // `first` is set whenever `missing` is positive, so dereferencing it here is only done when it
  // holds a point.
  const auto report = [&](const QString& name, const Trace& trace) {
    if (trace.missing > 0)
      faults << QString("%1: %2 of %3 uncovered points not drawn, the first at %4")
                    .arg(name)
                    .arg(trace.missing)
                    .arg(trace.total)
                    .arg(at(*trace.first));
  };
  const auto straight = [&](Trace& trace, QPoint from, QPoint to) {
    // Every pixel but the two end points (where a line may stop one short).
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    // QPoint division by an int rounds to the nearest pixel. From (0,0) to (10,4), steps is 10 and
    // k = 5 visits (50,20)/10 = (5,2).
    for (int k = 1; k < steps; ++k) trace.visit(from + (to - from) * k / steps, 0);
  };
  // Layout coordinates are in twips, and integer division puts these points at the panel's natural
  // pixel size rather than through widget geometry.
  constexpr int s = kTwipsPerPixel;
  for (const LayoutLine& line : LayoutLines()) {
    Trace trace(shot, covers);
    straight(trace, QPoint(line.x1 / s, line.y1 / s), QPoint(line.x2 / s, line.y2 / s));
    report(qt(line.name), trace);
  }
  for (const LayoutItem& item : LayoutItems()) {
    if (item.kind != LayoutKind::Outline) continue;
    const QRect r(item.left / s, item.top / s, item.width / s, item.height / s);
    Trace trace(shot, covers);
    if (item.shape == Shape::Oval) {
      // Anti-aliased: some pixel next to each point of the ellipse is dark.
      const double cx = r.left() + r.width() / 2.0, cy = r.top() + r.height() / 2.0;
      // 720 samples at half-degree steps. Radii shrunk by half a pixel keep the points on the
      // pixels inside the outline's box, and reach 1 allows for antialiasing.
      for (int k = 0; k < 720; ++k) {
        const double a = k * std::numbers::pi / 360;
        trace.visit(QPoint(int(std::floor(cx + (r.width() / 2.0 - 0.5) * std::cos(a))),
                           int(std::floor(cy + (r.height() / 2.0 - 0.5) * std::sin(a)))),
                    1);
      }
    } else {
      straight(trace, r.topLeft(), r.topRight());
      straight(trace, r.topRight(), r.bottomRight());
      straight(trace, r.bottomRight(), r.bottomLeft());
      straight(trace, r.bottomLeft(), r.topLeft());
    }
    report(qt(item.name), trace);
  }
  return faults;
}

QStringList CheckLampCaptions(const QImage& shot, const PanelWindow& window) {
  QStringList faults;
  for (const LayoutItem& caption : LayoutItems()) {
    if (caption.kind != LayoutKind::Caption || caption.text.empty()) continue;
    for (const LayoutItem& lamp : LayoutItems()) {
      // A caption belongs to a lamp only if its layout rectangle lies wholly inside the lamp's.
      if (lamp.kind != LayoutKind::Lamp || caption.left < lamp.left || caption.top < lamp.top ||
          caption.left + caption.width > lamp.left + lamp.width ||
          caption.top + caption.height > lamp.top + lamp.height)
        continue;
      const QRect box = boxOf(window, named(window, lamp.name));
      const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
      // Pixel centres (x+0.5, y+0.5) inside this circle count, so dark rim pixels are kept out of
      // the letters' box.
      const double inner = std::min(box.width(), box.height()) / 2.0 - 3;  // Clear of the lamp's rim.
      Ink letters;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < inner && maxChannel(shot.pixelColor(x, y)) < 128)
            letters.add(x, y);
      if (letters.empty()) {
        faults << QString("%1: no letters on lamp %2").arg(qt(caption.name), qt(lamp.name));
        continue;
      }
      // Right and bottom are the last inked pixels, hence the +1. Letters spanning columns 10 to
      // 19 are centred at 15.0.
      const double dx = (letters.left + letters.right + 1) / 2.0 - cx;
      const double dy = (letters.top + letters.bottom + 1) / 2.0 - cy;
      // Off by more than one pixel on either axis is a fault.
      if (std::abs(dx) > 1 || std::abs(dy) > 1)
        faults << QString("%1 \"%2\" is %3 px across and %4 px down from the centre of %5")
                      .arg(qt(caption.name), qt(caption.text))
                      .arg(dx, 0, 'f', 1)
                      .arg(dy, 0, 'f', 1)
                      .arg(qt(lamp.name));
    }
  }
  return faults;
}

std::span<const NamedCheck> AllPixelChecks() {
  // A function-local static, so the returned span stays valid for the whole program.
  static const NamedCheck checks[] = {{"banner lines", CheckBannerLines},
                                      {"frame captions", CheckFrameCaptions},
                                      {"field borders", CheckFieldBorders},
                                      {"outlines", CheckOutlines},
                                      {"lamp captions", CheckLampCaptions}};
  return checks;
}
