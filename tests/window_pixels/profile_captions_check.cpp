// Reads the mount's captions on a screenshot of the real window started with
// a mount profile (taken under Xvfb by xvfb_profile_captions_check.sh):
//   profile_captions_check SHOT.png PROFILE.toml
// Each caption made from the profile ("1 step = ...", "Range: ...") is
// compared, pixel by pixel, with the same window drawn offscreen with that
// profile and without one: the screenshot must match the profile's drawing
// and not the classic one. Exit 0 when every caption does, 1 otherwise, 2 on
// misuse.
#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/headless_rig.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"
#include "profile/profile_reader.h"
#include "window/panel_window.h"

namespace {

// Pixels of `box` that differ between two images by more than a little in
// any channel (antialiasing may differ by a shade between the two drawings).
int DifferingPixels(const QImage& a, const QImage& b, const QRect& box) {
  int differing = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      differing += std::abs(p.red() - q.red()) > 48 || std::abs(p.green() - q.green()) > 48 ||
                   std::abs(p.blue() - q.blue()) > 48;
    }
  return differing;
}

QImage Drawn(const MountProfile* profile) {
  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig(time, port, profile);
  PanelWindow window(rig.access, nullptr, profile);
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: profile_captions_check SHOT.png PROFILE.toml\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  std::string error;
  const auto profile = ReadMountProfile(argv[2], error);
  if (!profile) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const QImage shot = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
  const QImage withProfile = Drawn(&*profile), classic = Drawn(nullptr);
  if (shot.size() != withProfile.size()) {
    std::fprintf(stderr, "%s: %dx%d pixels, expected the window's client area, %dx%d\n", argv[1],
                 shot.width(), shot.height(), withProfile.width(), withProfile.height());
    return 2;
  }
  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig(time, port, &*profile);
  const PanelWindow layout(rig.access, nullptr, &*profile);
  int failed = 0;
  for (const char* name : {"Label3", "Label4", "Label26", "Label27"}) {
    const QWidget* caption = layout.findChild<QWidget*>(name);
    if (caption == nullptr) {
      std::fprintf(stderr, "FAIL: no caption %s\n", name);
      ++failed;
      continue;
    }
    const QRect box(caption->mapTo(&layout, QPoint(0, 0)), caption->size());
    const int fromProfile = DifferingPixels(shot, withProfile, box);
    const int fromClassic = DifferingPixels(shot, classic, box);
    // The profile's caption to within a few stray pixels, and plainly not
    // the classic one (which differs from it in whole words).
    const bool ok = fromProfile * 50 <= box.width() * box.height() && fromClassic > 4 * fromProfile + 20;
    std::printf("%s %s: %d pixels differ from the profile's drawing, %d from the classic one\n",
                ok ? "ok:" : "FAIL:", name, fromProfile, fromClassic);
    failed += !ok;
  }
  return failed == 0 ? 0 : 1;
}
