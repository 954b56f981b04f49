#pragma once
// The simulated mount's strip chart of the eight data lines as a scrolling
// picture: time runs right to left in columns of span / width each; as time
// passes the picture scrolls and only the new columns are drawn, so the cost
// per frame does not grow with the lines' changes in view. Once the lines
// have been still for a whole span, every column is alike and advancing
// changes nothing.
#include <QPixmap>
#include <chrono>
#include <climits>

#include "mount/line_history.h"

class StripChart {
 public:
  StripChart(QSize size, std::chrono::microseconds span);

  // Brings the picture up to `now`, once it would scroll by at least
  // kMinimumShift columns or a change is to be drawn. True when its pixels changed.
  bool advance(const LineHistory& lines, std::chrono::microseconds now);
  // About 90 ms of a 10-s chart 660 pixels wide: a step the eye takes for
  // smooth at half the repaints of every 50 ms refresh.
  static constexpr long long kMinimumShift = 6;
  // A change at `time` arrived after its column may have been drawn.
  void changedAt(std::chrono::microseconds time);
  // Everything is drawn afresh on the next advance (after the window was hidden).
  void invalidate() { redrawFrom_ = LLONG_MIN; }
  const QPixmap& picture() const { return picture_; }

 private:
  long long columnOf(std::chrono::microseconds time) const { return time.count() / column_.count(); }
  int xOf(long long column) const { return picture_.width() - 1 - int(lastColumn_ - column); }
  void draw(const LineHistory& lines, long long first, long long last);

  QPixmap picture_;
  std::chrono::microseconds column_;
  long long lastColumn_ = LLONG_MIN;  // The column at the right edge.
  long long redrawFrom_ = LLONG_MIN;  // The oldest column to draw again (LLONG_MAX: none).
  int stillAt_ = -1;                  // The byte every column shows, once the lines are still.
};
