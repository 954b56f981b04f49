#pragma once
// Checks on the pixels of the panel window, from an offscreen grab or from a
// screenshot of the real window under X. The window passed in only supplies
// where things are (widget boxes, caption fonts); every verdict is read from
// the image. Each check returns one sentence per fault, empty when it passes.
#include <QImage>
#include <QStringList>
#include <span>

class PanelWindow;

using PixelCheck = QStringList (*)(const QImage& shot, const PanelWindow& window);

// The banner shows two lines of text: the title word alone (centred with the
// caption's leading blanks), then the whole parenthesis.
QStringList CheckBannerLines(const QImage& shot, const PanelWindow& window);
// Each target frame's top border runs through its caption, is etched (a dark
// row with a light row under it), stays above the fields, and the inside has
// the same face as the captions inside it.
QStringList CheckFrameCaptions(const QImage& shot, const PanelWindow& window);
// Fields with a border show it two-tone (darker above and left than below and
// right, on both border rows); fields without one show none.
QStringList CheckFieldBorders(const QImage& shot, const PanelWindow& window);
// Every outline line and unfilled shape is drawn along its whole length,
// except under a caption's letters or a field, button or frame.
QStringList CheckOutlines(const QImage& shot, const PanelWindow& window);
// Each lamp caption's letters are centred on the lamp within one pixel.
QStringList CheckLampCaptions(const QImage& shot, const PanelWindow& window);

// The five checks above, each with what it checks ("banner lines", ...).
struct NamedCheck {
  const char* what;
  PixelCheck check;
};
std::span<const NamedCheck> AllPixelChecks();
