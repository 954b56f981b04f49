/*
 * Maps a Colour value to a QColor: plain values are unpacked byte by byte, and system colours are
 * looked up in the application palette.
 */
#include "window/colours.h"

#include <QGuiApplication>

QColor ResolveColour(Colour value) {
  const QPalette palette = QGuiApplication::palette();
  // The low byte is red, so 0x0000FF gives pure red.
  if (!colour::isSystemColour(value)) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  switch (value) {
    case colour::kWindowBackground: return palette.color(QPalette::Base);
    case colour::kWindowText: return palette.color(QPalette::Text);
    case colour::kActiveTitleText: return palette.color(QPalette::HighlightedText);
    case colour::kActiveBorder: return palette.color(QPalette::Midlight);
    case colour::kHighlightText: return palette.color(QPalette::HighlightedText);
    case colour::kButtonFace: return palette.color(QPalette::Button);
    case colour::kButtonText: return palette.color(QPalette::ButtonText);
    // Any other system role falls back to the Window colour.
    default: return palette.color(QPalette::Window);
  }
}
