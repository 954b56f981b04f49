// Compares a screenshot of the classic web page with the window drawn
// offscreen in the same state, region by region of the layout table:
//   web_window_compare WEB.png TEXTS.json [DIFF.png [WINDOW.png]]
// TEXTS.json holds the page's field texts by element name (the clock row
// differs by when each was taken); they are shown in the window first. The
// window's own pixel checks run on the web shot too. Prints the share of
// pixels that differ by more than kTolerance in any channel, overall and per
// region, and fails when a share exceeds its bound. Exit 0 when within the
// bounds, 1 otherwise, 2 on misuse.
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "control/headless_rig.h"
#include "model/layout_table.h"
#include "tests/window_pixels/pixel_checks.h"
#include "window/panel_window.h"

namespace {

// A pixel differs when a channel is off by more than this: anti-aliasing
// within it is the same drawing.
constexpr int kTolerance = 48;
// Bounds over the measured shares, with a margin: overall 2.3-2.4 %, the
// worst region 12-17 % (txt_TIMER, whose digits change; glyph edges placed a
// subpixel apart by Chromium's and Qt's rasterizers make up most of it).
constexpr double kOverallBound = 0.03;
constexpr double kRegionBound = 0.20;

bool differs(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
         std::abs(qBlue(a) - qBlue(b)) > kTolerance;
}

struct Share {
  int differing = 0, total = 0;
  double share() const { return total == 0 ? 0 : double(differing) / total; }
};

Share compare(const QImage& web, const QImage& window, const QRect& box, QImage* marks) {
  Share share;
  const QRect clipped = box.intersected(window.rect());
  for (int y = clipped.top(); y <= clipped.bottom(); ++y)
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      ++share.total;
      if (!differs(web.pixel(x, y), window.pixel(x, y))) continue;
      ++share.differing;
      if (marks != nullptr) marks->setPixel(x, y, qRgb(255, 0, 0));
    }
  return share;
}

// The region of an item in window coordinates (items in a frame are placed from its corner).
QRect regionOf(const LayoutItem& item) {
  QRect box(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
            item.height / kTwipsPerPixel);
  for (const LayoutItem& frame : LayoutItems())
    if (!item.frame.empty() && frame.name == item.frame)
      box.translate(frame.left / kTwipsPerPixel, frame.top / kTwipsPerPixel);
  return box;
}

bool showTexts(PanelWindow& window, const char* path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read the page's field texts\n", path);
    return false;
  }
  const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = texts.begin(); it != texts.end(); ++it)
    if (auto* field = qobject_cast<QLineEdit*>(window.widgetNamed(it.key().toStdString())))
      field->setText(it.value().toString());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: web_window_compare WEB.png TEXTS.json [DIFF.png [WINDOW.png]]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QImage web = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
  HeadlessRig rig;
  rig.start();
  PanelWindow window(rig.access);
  // No keyboard focus: the page has none either when its screenshot is taken.
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  if (!showTexts(window, argv[2])) return 2;
  if (web.size() != window.size()) {
    std::fprintf(stderr, "%s: %dx%d pixels, expected the panel's %dx%d\n", argv[1], web.width(), web.height(),
                 window.width(), window.height());
    return 2;
  }
  const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);

  int failed = 0;
  for (const auto& [what, check] : AllPixelChecks()) {
    const QStringList faults = check(web, window);
    for (const QString& fault : faults) std::printf("FAIL: the web page's %s: %s\n", what, qPrintable(fault));
    if (faults.isEmpty()) std::printf("ok: the web page's %s\n", what);
    failed += !faults.isEmpty();
  }

  QImage marks = drawn;
  const Share overall = compare(web, drawn, drawn.rect(), &marks);
  std::printf("differing pixels (a channel off by more than %d): %.2f %% overall (bound %.1f %%)\n",
              kTolerance, 100 * overall.share(), 100 * kOverallBound);
  if (overall.share() > kOverallBound) ++failed;
  std::vector<std::pair<double, std::string_view>> regions;
  for (const LayoutItem& item : LayoutItems()) {
    const Share share = compare(web, drawn, regionOf(item), nullptr);
    regions.emplace_back(share.share(), item.name);
    if (share.share() > kRegionBound) {
      std::printf("FAIL: region %.*s: %.2f %% differ (bound %.1f %%)\n", int(item.name.size()),
                  item.name.data(), 100 * share.share(), 100 * kRegionBound);
      ++failed;
    }
  }
  std::sort(regions.rbegin(), regions.rend());
  std::printf("per region, most first:");
  for (const auto& [share, name] : regions)
    std::printf(" %.*s %.1f%%", int(name.size()), name.data(), 100 * share);
  std::printf("\n");
  if (argc >= 4) marks.save(argv[3]);  // The window's grab with the differing pixels in red.
  if (argc == 5) drawn.save(argv[4]);
  return failed == 0 ? 0 : 1;
}
