#pragma once
// A static caption that lays out its own lines, so that the wrap is decided
// with the metrics of the font actually used (which may not be the font the
// panel asked for) and so that a caption can be centred on the letters
// themselves (the lamp captions).
#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

// How a caption's text falls into lines at a given font and width.
struct CaptionLayout {
  QFont font;  // The caption's font, scaled down only if a word or phrase would not fit the width.
  QStringList lines;
};

// Wraps at blanks. A phrase in parentheses is kept on one line (it reads as
// one unit: the title banner shows the title, then its parenthesis); blanks
// before the first word stay on the first line, since they shift a centred
// line; blanks where a line breaks are dropped. If a word or phrase is wider
// than `width` even on a line of its own, the font shrinks until it fits, so
// the number of lines does not depend on how wide the installed font is.
CaptionLayout LayOutCaption(const QString& text, const QFont& font, int width);

class CaptionWidget : public QWidget {
  Q_OBJECT
 public:
  enum class Placement {
    Left,     // Lines start at the left edge, from the top.
    Centred,  // Each line centred across, from the top.
    OnInk,    // The letters' bounding box centred both ways (lamp captions).
  };
  CaptionWidget(QWidget* parent, const QString& text, Placement placement, bool border);

  // An invalid `back` leaves the caption transparent.
  void setColours(const QColor& back, const QColor& fore);
  void setPlacement(Placement placement);
  const QString& text() const { return text_; }

  // The lines and font as currently shown (at the widget's font and width).
  CaptionLayout shownLayout() const;
  // The bounding box of the letters of each line, in widget coordinates.
  QList<QRect> inkRects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct PlacedLine {
    QString text;
    QPointF baseline;  // Where the line's text starts, on its baseline.
    QRectF ink;
  };
  struct Placed {
    CaptionLayout layout;
    std::vector<PlacedLine> lines;
  };
  QRect textArea() const;
  // Laid out once per font, size and placement: the outline layer asks for
  // the letters' boxes on every repaint of a lamp.
  const Placed& placed() const;

  QString text_;
  Placement placement_;
  bool border_;
  QColor back_;
  QColor fore_ = Qt::black;
  mutable std::optional<Placed> placed_;
};
