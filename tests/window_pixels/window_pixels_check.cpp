// Runs the pixel checks on a screenshot of the real window (taken under Xvfb
// by xvfb_pixels_check.sh): window_pixels_check SHOT.png. The window's layout
// is rebuilt offscreen only to know where things are; the verdicts come from
// the screenshot. Exit 0 when every check passes, 1 otherwise, 2 on misuse.
#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <cstdio>

#include "control/headless_rig.h"
#include "tests/window_pixels/pixel_checks.h"
#include "window/panel_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_pixels_check SHOT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QImage shot(argv[1]);
  HeadlessRig rig;
  PanelWindow window(rig.access);
  if (shot.size() != window.size()) {
    std::fprintf(stderr, "%s: %dx%d pixels, expected the window's client area, %dx%d\n", argv[1],
                 shot.width(), shot.height(), window.width(), window.height());
    return 2;
  }
  int failed = 0;
  for (const auto& [what, check] : AllPixelChecks()) {
    const QStringList faults = check(shot, window);
    for (const QString& fault : faults) std::fprintf(stderr, "FAIL: %s: %s\n", what, qPrintable(fault));
    if (faults.isEmpty()) std::printf("ok: %s\n", what);
    failed += !faults.isEmpty();
  }
  return failed == 0 ? 0 : 1;
}
