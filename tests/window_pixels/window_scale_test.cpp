// The window scaled, offscreen: at its own size nothing changes to the
// pixel, even after being smaller; smaller and larger, every widget stays
// inside the window, each caption keeps its lines, and the pixel checks that
// read boxes from the widgets (banner, frames, field borders, lamp captions)
// still pass.
#include <QApplication>
#include <QStyleFactory>
#include <QTest>
#include <memory>

#include "control/headless_rig.h"
#include "model/layout_table.h"
#include "tests/window_pixels/pixel_checks.h"
#include "window/caption_widget.h"
#include "window/panel_window.h"

class WindowScaleTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<HeadlessRig> rig;
  std::unique_ptr<PanelWindow> window;

  QImage shot() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  void resizeTo(QSize size) {
    window->resize(size);
    QCoreApplication::processEvents();
  }

 private slots:
  void init() {
    rig = std::make_unique<HeadlessRig>();
    rig->start();
    window = std::make_unique<PanelWindow>(rig->access);
    window->show();
    QCoreApplication::processEvents();
  }
  void cleanup() {
    window.reset();
    rig.reset();
  }

  void atItsOwnSizeNothingChanges() {
    QCOMPARE(window->size(), PanelWindow::naturalSize());
    QCOMPARE(window->scale(), 1.0);
    const QImage before = shot();
    resizeTo({800, 480});
    QVERIFY(shot() != before);
    resizeTo(PanelWindow::naturalSize());
    QVERIFY2(shot() == before, "the panel back at its own size is not drawn as before");
  }

  void scaledThePanelStaysWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addRow("800x480, the touch display") << QSize(800, 480);
    QTest::addRow("641x454, a tab on it") << QSize(641, 454);
    QTest::addRow("1366x700, a laptop") << QSize(1366, 700);
    QTest::addRow("1524x1101, one and a half") << QSize(1524, 1101);
  }
  void scaledThePanelStaysWhole() {
    QFETCH(QSize, size);
    std::map<std::string_view, qsizetype> lines;
    std::map<std::string_view, QSize> sizes;  // At the panel's own size.
    for (const LayoutItem& item : LayoutItems()) {
      sizes[item.name] = window->widgetNamed(item.name)->size();
      if (auto* caption = qobject_cast<CaptionWidget*>(window->widgetNamed(item.name)))
        lines[item.name] = caption->shownLayout().lines.size();
    }
    resizeTo(size);
    const qreal scale = std::min(size.width() / 1016.0, size.height() / 734.0);
    QCOMPARE(window->scale(), scale);
    for (const LayoutItem& item : LayoutItems()) {
      const QWidget* widget = window->widgetNamed(item.name);
      const QRect box(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
      const QString name = QString::fromUtf8(item.name.data(), qsizetype(item.name.size()));
      QVERIFY2(window->rect().contains(box), qPrintable(name + " leaves the window"));
      // Uniform: every box is its own size's times the scale, within rounding.
      QVERIFY2(std::abs(widget->width() - sizes[item.name].width() * scale) <= 1.5, qPrintable(name));
      QVERIFY2(std::abs(widget->height() - sizes[item.name].height() * scale) <= 1.5, qPrintable(name));
      if (auto* caption = qobject_cast<const CaptionWidget*>(widget))
        QVERIFY2(caption->shownLayout().lines.size() == lines[item.name],
                 qPrintable(name + ": " + caption->shownLayout().lines.join(" / ")));
    }
    const QImage image = shot();
    for (const auto& [what, check] : AllPixelChecks()) {
      // The outlines are checked along the layout's own coordinates: at scale 1 only.
      if (check == CheckOutlines) continue;
      const QStringList faults = check(image, *window);
      QVERIFY2(faults.isEmpty(), qPrintable(QString(what) + ": " + faults.join("\n")));
    }
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  WindowScaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_scale_test.moc"
