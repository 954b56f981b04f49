// Prints where each control of the panel lies in a window of the given
// client size, as the window scales the panel (window/panel_scale.h):
//   panel_boxes WIDTH HEIGHT   ->   one line per control: NAME KIND LEFT TOP WIDTH HEIGHT
// KIND is field, button or picture. For scripts that click the real window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/control_help.h"
#include "model/layout_table.h"
#include "window/panel_scale.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: panel_boxes WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int naturalWidth = kClientWidth / kTwipsPerPixel, naturalHeight = kClientHeight / kTwipsPerPixel;
  const qreal factor = std::min(qreal(width) / naturalWidth, qreal(height) / naturalHeight);
  const PanelScale scale{factor, QPoint(qRound((width - naturalWidth * factor) / 2),
                                        qRound((height - naturalHeight * factor) / 2))};
  const auto box = [](const LayoutItem& item) {
    return QRect(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
                 item.height / kTwipsPerPixel);
  };
  for (const LayoutItem& item : LayoutItems()) {
    if (ControlTip(item.name).empty()) continue;
    QRect shown = scale.box(box(item));
    for (const LayoutItem& frame : LayoutItems())
      if (frame.name == item.frame)
        shown = scale.inside().box(box(item)).translated(scale.box(box(frame)).topLeft());
    const char* kind = item.kind == LayoutKind::Field    ? "field"
                       : item.kind == LayoutKind::Button ? "button"
                                                         : "picture";
    std::printf("%.*s %s %d %d %d %d\n", int(item.name.size()), item.name.data(), kind, shown.left(),
                shown.top(), shown.width(), shown.height());
  }
  return 0;
}
