/*
 * Keeps a pixmap whose rightmost pixel shows column lastColumn_. advance scrolls the picture left
 * by the columns elapsed and calls draw on the new ones, together with any marked by changedAt or
 * invalidate. redrawFrom_ of LLONG_MAX means nothing is pending and LLONG_MIN means everything is.
 */
#include "window/strip_chart.h"

#include <QPainter>
#include <algorithm>

StripChart::StripChart(QSize size, std::chrono::microseconds span)
    : picture_(size), column_(std::max<long long>(1, span.count() / size.width())) {
  picture_.fill(Qt::white);
}

void StripChart::changedAt(std::chrono::microseconds time) {
  redrawFrom_ = std::min(redrawFrom_, columnOf(time));
  stillAt_ = -1;
}

bool StripChart::advance(const LineHistory& lines, std::chrono::microseconds now) {
  const auto& changes = lines.changes();
  const long long target = columnOf(now);
  // Still for a whole span, and drawn so: nothing to move.
  const bool still = changes.size() <= 1 && redrawFrom_ == LLONG_MAX;
  const int level = changes.empty() ? 0 : changes.front().lines;
  // The picture already shows this byte in every column: only the right-edge column moves on.
  if (still && stillAt_ == level) {
    lastColumn_ = target;
    return false;
  }
  // A shift under kMinimumShift waits, unless something is pending or time went backwards.
  if (redrawFrom_ == LLONG_MAX && lastColumn_ != LLONG_MIN && target - lastColumn_ < kMinimumShift &&
      target >= lastColumn_)
    return false;

  const bool firstDrawing = lastColumn_ == LLONG_MIN;
  const long long shift = firstDrawing ? 0 : target - lastColumn_;
  long long first = redrawFrom_;
  // Nothing on screen can be reused: first drawing, a jump past the width, or a clock that went
  // back.
  if (firstDrawing || shift >= picture_.width() || shift < 0) {
    first = LLONG_MIN;
  } else if (shift > 0) {
    picture_.scroll(-int(shift), 0, picture_.rect());
    // The columns scrolled in, lastColumn_ + 1 up to target, must be drawn.
    first = std::min(first, lastColumn_ + 1);
  }
  lastColumn_ = target;
  // Limited to the visible columns: 660 wide at target 1000 draws from column 341 onward.
  draw(lines, std::max(first, target - picture_.width() + 1), target);
  redrawFrom_ = LLONG_MAX;
  stillAt_ = still ? level : -1;
  return true;
}

// Columns first..last, each line a square wave: high at a fifth of its row,
// low at four fifths, a vertical stroke where it changes.
void StripChart::draw(const LineHistory& lines, long long first, long long last) {
  QPainter painter(&picture_);
  const int x0 = xOf(first), x1 = xOf(last);
  painter.fillRect(QRect(x0, 0, x1 - x0 + 1, picture_.height()), Qt::white);
  const auto& changes = lines.changes();
  if (changes.empty()) return;
  const double rowHeight = picture_.height() / 8.0;
  // The byte at the start of `first`: the last change at or before it.
  std::size_t from = 0;
  while (from + 1 < changes.size() && columnOf(changes[from + 1].time) <= first) ++from;
  for (int bit = 0; bit < 8; ++bit) {
    // A 160-pixel picture has rows of 20: bit 0 is high at y 4 and low at y 16.
    const int low = int((bit + 0.8) * rowHeight), high = int((bit + 0.2) * rowHeight);
    painter.setPen(QPen(bit < 4 ? QColor(0, 120, 0) : QColor(0, 60, 160), 1));
    bool level = (changes[from].lines >> bit) & 1;
    int x = x0;
    for (std::size_t i = from + 1; i < changes.size(); ++i) {
      const long long column = columnOf(changes[i].time);
      if (column > last) break;
      const bool next = (changes[i].lines >> bit) & 1;
      if (next == level) continue;
      const int at = xOf(column);
      painter.drawLine(x, level ? high : low, at, level ? high : low);
      painter.drawLine(at, high, at, low);
      level = next;
      x = at;
    }
    painter.drawLine(x, level ? high : low, x1, level ? high : low);
  }
}
