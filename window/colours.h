#pragma once
#include <QColor>
#include <QPalette>

#include "model/colour.h"

// An RGB value laid out 0x00BBGGRR, or a system colour (0x80000000 + role)
// resolved through the application's palette (never a widget's own, which
// the panel repaints with its element's colours).
QColor ResolveColour(Colour value);
