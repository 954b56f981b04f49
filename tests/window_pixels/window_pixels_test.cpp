// The window's pixels offscreen: banner lines, frames, field borders,
// outlines and lamp captions (the checks in pixel_checks.cpp), in the start
// state and with every lamp lit; the banner in wider serif fonts; and the
// caption wrap rules on their own.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <memory>

#include "control/headless_rig.h"
#include "tests/window_pixels/pixel_checks.h"
#include "window/caption_widget.h"
#include "window/outline_layer.h"
#include "window/panel_window.h"

// Registering PixelCheck as a metatype lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(PixelCheck)

namespace {
// A bold 37-pixel font of the given family; a letter spacing of 100 percent is the font's own
// spacing, and larger values widen every line without changing the glyphs.
QFont BannerFont(const QString& family, int letterSpacingPercent) {
  QFont font(family);
  font.setPixelSize(37);  // 27.75 pt at 96 dpi.
  font.setBold(true);
  font.setLetterSpacing(QFont::PercentageSpacing, letterSpacingPercent);
  return font;
}
}  // namespace

// Each test function gets a new rig and window from init(), so lamps lit or fonts changed in one
// row never reach the next.
class WindowPixelsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<HeadlessRig> rig;
  std::unique_ptr<PanelWindow> window;

  // Grabs are converted to RGB32 so every check reads the pixels in one format.
  QImage shot() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

 private slots:
  void init() {
    rig = std::make_unique<HeadlessRig>();
    window = std::make_unique<PanelWindow>(rig->access);
    window->show();
  }
  void cleanup() {
    // The window is destroyed first because it was built from the rig's access and must not
    // outlive it.
    window.reset();
    rig.reset();
  }

  // Each check gives two rows: one in the start state and one with every lamp lit.
  void eachCheckPasses_data() {
    QTest::addColumn<PixelCheck>("check");
    QTest::addColumn<bool>("lampsLit");
    for (const auto& [name, check] : AllPixelChecks()) {
      QTest::addRow("%s", name) << check << false;
      QTest::addRow("%s, lamps lit", name) << check << true;
    }
  }
  void eachCheckPasses() {
    QFETCH(PixelCheck, check);
    QFETCH(bool, lampsLit);
    // The loop takes a copy of each panel element, so only the copy's back colour turns green
    // before the window is asked to show it.
    if (lampsLit)
      for (ElementView lamp : rig->access.panel()) {
        if (lamp.kind != ElementView::Kind::Lamp) continue;
        lamp.back = colour::kGreen;
        window->show(lamp);
      }
    const QStringList faults = check(shot(), *window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // The installed Liberation Serif fits the parenthesis at its own size.
  void theBannerKeepsItsFontWhereItFits() {
    // Label23 is the banner; its first line keeps its leading blanks and the parenthesis stays
    // whole on the second line.
    const auto* banner = qobject_cast<CaptionWidget*>(window->widgetNamed("Label23"));
    QVERIFY(banner != nullptr);
    QCOMPARE(QFontInfo(banner->font()).family(), QString("Liberation Serif"));
    QCOMPARE(banner->shownLayout().font.pixelSize(), 37);
    QCOMPARE(banner->shownLayout().lines,
             QStringList({"          Velborne", "(Horizontal &Vertical Movements)"}));
  }

  // Wider serif fonts, as other machines may have: still the title, then the
  // parenthesis, read from the pixels.
  void theBannerWrapsTheSameInWiderFonts_data() {
    QTest::addColumn<QFont>("font");
    QTest::addRow("DejaVu Serif") << BannerFont("DejaVu Serif", 100);
    QTest::addRow("Liberation Serif spaced 125 percent") << BannerFont("Liberation Serif", 125);
    QTest::addRow("DejaVu Serif spaced 140 percent") << BannerFont("DejaVu Serif", 140);
  }
  void theBannerWrapsTheSameInWiderFonts() {
    QFETCH(QFont, font);
    // QFontInfo reports the family actually matched, so a missing font fails here and not in the
    // pixel check.
    QCOMPARE(QFontInfo(font).family(), font.family());  // The font is installed (scripts/deps.sh).
    const QString parenthesis = "(Horizontal &Vertical Movements)";
    // This precondition makes sure each row really is wider than the banner's own font; otherwise
    // the wrap check would prove nothing.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(parenthesis) >
            QFontMetricsF(window->widgetNamed("Label23")->font()).horizontalAdvance(parenthesis));
    window->widgetNamed("Label23")->setFont(font);
    const QStringList faults = CheckBannerLines(shot(), *window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // Widths are given as the advance of a sample text, so the table holds for
  // any installed font.
  void captionWrapRules_data() {
    // For example, the width of "Intermission (sec" cannot hold the whole text, so the parenthesis
    // moves down as one piece, while "ended__" fits any single word but no two.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("fits on one line, inner blanks kept")
        << "Step   Rate (ms)"
        << "Step   Rate (ms)" << QStringList{"Step   Rate (ms)"};
    QTest::addRow("a parenthesis goes down whole")
        << "Intermission (seconds)"
        << "Intermission (sec" << QStringList{"Intermission", "(seconds)"};
    QTest::addRow("a phrase in parentheses stays together") << "a (b c d) e"
                                                            << "(b c d)" << QStringList{"a", "(b c d)", "e"};
    QTest::addRow("parentheses inside a word are no phrase")
        << "Cycle(s) Completed"
        << "Completed" << QStringList{"Cycle(s)", "Completed"};
    QTest::addRow("an unclosed parenthesis wraps by words")
        << "(open ended words"
        << "ended__" << QStringList{"(open", "ended", "words"};
    QTest::addRow("leading blanks stay, blanks at a break go")
        << "   Title     (sub title)"
        << "   Title   (sub title)" << QStringList{"   Title", "(sub title)"};
    QTest::addRow("trailing blanks show nothing") << "Word   "
                                                  << "Word" << QStringList{"Word"};
    QTest::addRow("no text, no lines") << "   "
                                       << "x" << QStringList{};
  }
  void captionWrapRules() {
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);
    const QFont font = BannerFont("Liberation Serif", 100);
    // Rounding up makes the sample text itself fit the box.
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(widthOf)));
    const CaptionLayout layout = LayOutCaption(text, font, width);
    QCOMPARE(layout.lines, lines);
    // No word in these rows is wider than its box, so the font is never shrunk.
    QCOMPARE(layout.font.pixelSize(), 37);
  }

  // An outline through a caption's text: hidden under the letters, drawn
  // everywhere else along it (no outline in the panel runs through text today).
  void anOutlineGoesUnderCaptionLettersOnly() {
    // A white, filled parent keeps the black outline, the red letters and the background apart in
    // the grab.
    QWidget parent;
    parent.resize(300, 60);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    parent.setAutoFillBackground(true);
    auto* caption = new CaptionWidget(&parent, "Text", CaptionWidget::Placement::Centred, false);
    caption->setFont(BannerFont("Liberation Serif", 100));
    caption->setColours(QColor(), Qt::red);
    caption->setGeometry(0, 0, 300, 60);
    auto* layer = new OutlineLayer(&parent);
    layer->setGeometry(parent.rect());
    // value(0) gives an empty rectangle if the caption reports no ink, and the red count below
    // then fails.
    const QRect letters = caption->inkRects().value(0);
    const int row = letters.center().y();
    layer->addLine(QLine(0, row, 299, row));
    layer->addCaption(caption);
    const QImage image = parent.grab().toImage();
    int red = 0;
    for (int x = 1; x < 299; ++x) {
      const QColor pixel = image.pixelColor(x, row);
      // Inside the letters' box a pixel may be red or white but never black; outside it, every
      // pixel along the row must be the outline's black.
      if (letters.contains(x, row)) {
        QVERIFY2(pixel != QColor(Qt::black),
                 qPrintable(QString("the outline crosses the letters at x=%1").arg(x)));
        red += pixel.red() > 200 && pixel.green() < 80;
      } else {
        QVERIFY2(pixel == QColor(Qt::black), qPrintable(QString("no outline at x=%1").arg(x)));
      }
    }
    QVERIFY(red > 0);  // The letters are there, above the line.
  }

  // The phrase is wider than 300 pixels at 37 pixels, so it keeps its own line and the font
  // shrinks until it fits.
  void aPhraseWiderThanTheBoxShrinksTheFont() {
    const QFont font = BannerFont("Liberation Serif", 100);
    const QString phrase = "(Horizontal &Vertical Movements)";
    const CaptionLayout layout = LayOutCaption("Title " + phrase, font, 300);
    QCOMPARE(layout.lines, QStringList({"Title", phrase}));
    QVERIFY(layout.font.pixelSize() < 37);
    QVERIFY(QFontMetricsF(layout.font).horizontalAdvance(phrase) <= 300);
    // Not shrunk further than a few pixels below what fits.
    QFont larger = layout.font;
    // If a font two pixels larger no longer fits, the chosen size is within two pixels of the
    // largest size that does.
    larger.setPixelSize(layout.font.pixelSize() + 2);
    QVERIFY(QFontMetricsF(larger).horizontalAdvance(phrase) > 300);
  }
};

int main(int argc, char** argv) {
  // The platform is set before QApplication exists so that no display is needed, and the Fusion
  // style keeps the pixels independent of the desktop's style.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  WindowPixelsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_pixels_test.moc"
