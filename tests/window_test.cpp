// The window offscreen: clicks reach the handlers, model writes reach the
// widgets, the window paints the expected colours and fonts, and the wait
// runs on Qt's event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/window_session.h"
#include "control/sequence.h"
#include "io/system_clock.h"
#include "model/layout_table.h"
#include "model/mount_profile.h"
#include "window/caption_widget.h"
#include "window/mount_window.h"
#include "window/picture_loading.h"
#include "window/place_beside.h"
#include "window/qt_sound_player.h"
#include "window/widgets.h"

#include <algorithm>
#include <sstream>

namespace {
// A point inside the widget clear of its bevel and caption.
QPoint clearSpot(QWidget* widget, QWidget* window) { return widget->mapTo(window, QPoint(6, 6)); }
}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<WindowSession> session;
  std::optional<ProgramError> fatal;

  template <typename T = QWidget>
  T* widget(const char* name) {
    return qobject_cast<T*>(session->window().widgetNamed(name));
  }
  // How many of the widget's pixels have the colour `wanted`.
  static int pixelsOf(QWidget* widget, QColor wanted) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == wanted;
    return n;
  }
  QColor pixel(const char* name) {
    const QImage image = session->window().grab().toImage();
    return image.pixelColor(clearSpot(widget(name), &session->window()));
  }

 private slots:
  void init() {
    fatal.reset();
    session = std::make_unique<WindowSession>(Options{}, [this](const ProgramError& e) { fatal = e; });
    QVERIFY(session->start());
  }
  void cleanup() { session.reset(); }

  std::string state(const char* name) { return session->panel().state(name)->value; }
  std::string text(const char* name) { return session->panel().show(name)->text; }

  void clicksReachTheirHandlers() {
    QCOMPARE(state("energy"), "0");
    QTest::mouseClick(widget("cmd_ENERGIZE"), Qt::LeftButton);
    QCOMPARE(state("energy"), "1");
    QCOMPARE(widget<PanelButton>("cmd_POWER_IND")->text(), QString("POWER ON"));
    QTest::mouseClick(widget("Image_STOP"), Qt::LeftButton);
    QCOMPARE(state("energy"), "0");
    QTest::mouseClick(widget("Image_V_INC"), Qt::LeftButton);
    QCOMPARE(state("position_command_V"), "71");
    QCOMPARE(widget<QLineEdit>("txt_command_v")->text(), QString("71"));
  }

  // An arrow held down jogs its axis, one step a tick, until it is let go;
  // its release is no extra click. A short click stays one step.
  void holdingAnArrowJogsItsAxisUntilItIsLetGo() {
    QWidget* up = widget("Image_V_INC");
    QTest::mouseClick(up, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_actual_v"), std::string("1"), 2000);
    QTest::mousePress(up, Qt::LeftButton);
    QTest::qWait(1000);
    QTest::mouseRelease(up, Qt::LeftButton);
    const int released = std::stoi(text("txt_actual_v"));
    QVERIFY2(released >= 8, ("only " + std::to_string(released) + " after a 1 s hold").c_str());
    QTest::qWait(400);
    const int settled = std::stoi(text("txt_actual_v"));
    QVERIFY(settled - released <= 1);
    QTest::qWait(600);
    QCOMPARE(std::stoi(text("txt_actual_v")), settled);
    QCOMPARE(text("txt_command_v"), std::to_string(settled));
  }

  void panelChangesAndTypingMeetInTheMiddle() {
    session->panel().type("txt_HA", "40");
    QCOMPARE(widget<QLineEdit>("txt_HA")->text(), QString("40"));
    session->panel().click("cmd_A");  // Cut to 25: the field turns red.
    QCOMPARE(widget<QLineEdit>("txt_HA")->text(), QString("25"));
    QCOMPARE(widget<QLineEdit>("txt_HA")->palette().color(QPalette::Base), QColor(255, 0, 0));
    QCOMPARE(widget<PanelButton>("cmd_A")->backColour(), colour::kWhite);

    auto* field = widget<QLineEdit>("txt_command_h");
    field->selectAll();
    QTest::keyClicks(field, "30");
    QCOMPARE(text("txt_command_h"), std::string("30"));
    QTest::mouseClick(widget("cmd_H"), Qt::LeftButton);
    QCOMPARE(field->text(), QString("25"));
    QCOMPARE(widget<ShapeWidget>("LED_MAX")->fillColour(), colour::kRed);
  }

  void paintsExactColoursAndFonts() {
    QCOMPARE(pixel("cmd_A"), QColor(0, 255, 0));
    QCOMPARE(pixel("cmd_POWER_IND").red(), 255);  // Red after start-up ("Power OFF").
    const QImage image = session->window().grab().toImage();
    QCOMPARE(image.pixelColor(20, 20), QColor(0, 0, 255));  // The banner's corner.
    session->panel().click("cmd_B");
    QCOMPARE(pixel("cmd_B"), QColor(255, 255, 255));  // White while the move runs.
    QCOMPARE(QFontInfo(widget("cmd_A")->font()).family(), QString("Liberation Serif"));
    QCOMPARE(QFontInfo(widget("Label23")->font()).pixelSize(), 37);  // 27.75 pt at 96 dpi.
    QCOMPARE(session->window().size(), QSize(1016, 734));
    QCOMPARE(session->window().windowTitle(), QString("Dorvane / Quellmark / Q.Z.12-01-2005"));
    QVERIFY(widget("txt_actual_v")->hasFocus() || !session->window().isActiveWindow());
  }

  void timersTickAfterStartUp() {
    QCOMPARE(text("txt_interval"), std::string(""));
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_interval"), std::string("50"), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(text("txt_DATE") != "Text3", 2000);
  }

  void closingDuringAnIntermissionEndsTheHandlerQuietly() {
    bool finished = false;
    connect(session.get(), &WindowSession::finished, this, [&] { finished = true; });
    PanelAccess& panel = session->panel();
    for (const char* field : {"txt_HB", "txt_VB", "txt_HC", "txt_VC"}) panel.type(field, "0");
    panel.type("txt_CYCLE", "1");
    panel.type("txt_DELAY", "30");
    panel.click("cmd_AUTO");
    // The legs take about a second, then the intermission waits inside a step tick.
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_AUTO"), std::string("1"), 5000);
    session->window().close();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 2000);
    QVERIFY(!fatal);
  }

  void missingSoundsChangeNothingAndAreReportedOnce() {
    std::ostringstream diagnostics;
    const SoundFiles nowhere({"/nonexistent-sounds"});
    QtSoundPlayer player(nowhere, diagnostics);
    for (int cue = 0; cue < 3; ++cue) {
      player.command("Close");
      player.setFileName("bell.wav");
      player.command("Open");
      player.command("Play");
    }
    const std::string text = diagnostics.str();
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    QVERIFY(text.find("\"bell.wav\" not found") != std::string::npos);
  }

  void theMountWindowShowsTheRotorsTurning() {
    MountWindow* mount = session->mountWindow();
    if (mount == nullptr) QFAIL("no simulated mount window");
    QVERIFY(mount->isVisible());
    auto countColour = [&](QColor wanted) { return pixelsOf(mount, wanted); };
    QCOMPARE(countColour(QColor(0, 200, 0)), 0);  // No coil on after start-up.
    session->panel().type("txt_command_v", "6");
    QTest::mouseClick(widget("cmd_V"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_actual_v"), std::string("6"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(mount->mount().vertical.steps(), 6.0, 1000);
    QCOMPARE(mount->mount().faults(), 0);
    QVERIFY(countColour(QColor(0, 200, 0)) > 100);  // Both motors' live coils.
    QCOMPARE(countColour(QColor(200, 0, 0)), 0);    // No difference flagged.
  }

  void aMountProfileShowsItsMountInDegrees() {
    MountProfile profile = ClassicProfile();
    profile.name = "geared bench mount";
    profile.vertical.name = "tilt";
    profile.vertical.gearRatio = 2;  // 0.9 degrees of the axis a step.
    SystemClock clock;
    MountWindow geared(session->panel(), clock, profile);
    geared.show();
    QCOMPARE(geared.windowTitle(), QString("Simulated mount: geared bench mount"));
    session->panel().type("txt_command_v", "6");
    QTest::mouseClick(widget("cmd_V"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_actual_v"), std::string("6"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(geared.mount().vertical.steps(), 6.0, 1000);
    QVERIFY(qFuzzyCompare(geared.mount().vertical.degrees(), 5.4));
    QCOMPARE(geared.mount().missedSteps(), 0);  // The panel's 20 steps a second are well within the motor.
    QCOMPARE(geared.mount().faults(), 0);
    QCOMPARE(pixelsOf(&geared, QColor(200, 0, 0)), 0);  // The counts and the axes agree: nothing in red.
  }

  void aProfileRunShowsItsMotorsInTheCaptionsAndMovesOnItsRamp() {
    session.reset();
    Options options;
    options.mount = ClassicProfile();
    options.mount->name = "geared";
    for (AxisProfile* axis : {&options.mount->horizontal, &options.mount->vertical}) {
      axis->motorStepsPerRevolution = 32;
      axis->gearRatio = 64;
      axis->drive = DriveMode::Half;
      axis->maxSpeed = 50;
      axis->acceleration = 100;
    }
    options.mount->horizontal.minimum = -1934;  // About -170 and +170 degrees.
    options.mount->horizontal.maximum = 1934;
    session = std::make_unique<WindowSession>(options, [this](const ProgramError& e) { fatal = e; });
    QVERIFY(session->start());
    const struct {
      const char* name;
      QString text;
    } captions[] = {
        {"Label3", "1 step = 0.08789 deg"},
        {"Label4", "1 revolution = 4096 steps"},
        {"Label26", "Range: -1934 to +1934 steps"},
        {"Label27", "(-170 deg to +170 deg)"},
    };
    for (const auto& caption : captions) QCOMPARE(widget<CaptionWidget>(caption.name)->text(), caption.text);
    session->panel().type("txt_command_v", "300");
    QTest::mouseClick(widget("cmd_V"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(text("txt_actual_v"), std::string("300"), 5000);
    QCOMPARE(text("txt_interval"), std::string("1.758"));  // Milliseconds a step at 50 degrees a second.
  }

  void theMountWindowOpensWhereItFits() {
    const QSize mount(726, 549);
    const struct {
      QRect panel, screen;
      QPoint expected;
    } cases[] = {
        {{0, 0, 1022, 763}, {0, 0, 1920, 1050}, {1034, 0}},      // Room on the right.
        {{300, 0, 1022, 763}, {0, 0, 1366, 738}, {640, 0}},      // 1366x768: no room either side.
        {{800, 50, 1022, 763}, {0, 0, 2560, 1400}, {1834, 50}},  // Right of a wide screen.
        {{1600, 50, 900, 600}, {0, 0, 2560, 1400}, {862, 50}},   // Too far right: to the left.
    };
    for (const auto& c : cases) {
      const QPoint at = BesidePosition(c.panel, mount, c.screen);
      QCOMPARE(at, c.expected);
      QVERIFY(c.screen.contains(QRect(at, mount)));
    }
  }

  // The copies already at the window's size must be what scaling the
  // picture itself gives: a stale copy would show an old photograph.
  void scaledPictureCopiesMatchTheirOriginals() {
    int copies = 0;
    for (const LayoutItem& item : LayoutItems()) {
      if (item.kind != LayoutKind::Picture || item.flags & layout_flag::kNaturalSize) continue;
      const QSize box(item.width / kTwipsPerPixel, item.height / kTwipsPerPixel);
      const QString name = QString::fromUtf8(item.picture.data(), qsizetype(item.picture.size()));
      const QString copy = ":/pictures/" + ScaledPictureName(name, box) + ".png";
      if (!QFile::exists(copy)) continue;
      ++copies;
      const QImage expected = ScalePicture(QImage(":/pictures/" + name + ".png"), box);
      QCOMPARE(LoadPicture(name, box).convertToFormat(QImage::Format_RGB32),
               expected.convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(copies, 1);  // The bench photograph's.
  }

  // The MQTT library and the TLS libraries it needs (1.7 MB resident) are
  // loaded only for --mqtt, not in every window.
  void mqttLibrariesAreNotLoadedWithoutMqtt() {
    QFile maps("/proc/self/maps");
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("libmosquitto"));
    QVERIFY(!mapped.contains("libssl"));
  }

  void startUpFailureReportsError999() {
    session.reset();
    Options options;
    options.port.failInitialize = true;
    session = std::make_unique<WindowSession>(options, [this](const ProgramError& e) { fatal = e; });
    QVERIFY(!session->start());
    QVERIFY(fatal);
    QCOMPARE(fatal->number(), 999);
    QVERIFY(!session->window().isVisible());
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
