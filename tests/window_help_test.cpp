// The help the window gives, offscreen: Enter in a Command or target field
// presses that field's button and no other, end to end as a click would;
// every control has a one-line tooltip and nothing else has one; and a
// machine without audio is told so once, with what to do.
#include <QApplication>
#include <QAudioDevice>
#include <QLineEdit>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <memory>
#include <sstream>

#include "app/window_session.h"
#include "control/headless_rig.h"
#include "model/control_help.h"
#include "model/layout_table.h"
#include "window/panel_window.h"
#include "window/qt_sound_player.h"

namespace {
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Qt's own warnings that name a missing audio device.
int qtAudioWarnings = 0;
QtMessageHandler previousHandler = nullptr;
void countAudioWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("audio device", Qt::CaseInsensitive)) ++qtAudioWarnings;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}
}  // namespace

class WindowHelpTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<HeadlessRig> rig;
  std::unique_ptr<PanelWindow> window;

 private slots:
  void init() {
    rig = std::make_unique<HeadlessRig>();
    rig->start();
    window = std::make_unique<PanelWindow>(rig->access);
    window->show();
  }
  void cleanup() {
    window.reset();
    rig.reset();
  }

  // First: the notice is given once per run, and the session below gives it too.
  void aMissingAudioDeviceIsSaidOnceWithWhatToDo() {
    if (!QMediaDevices::audioOutputs().isEmpty()) QSKIP("this machine has an audio output");
    std::ostringstream diagnostics;
    const SoundFiles sounds({SOUND_DIR});
    QtSoundPlayer player(sounds, diagnostics);
    qtAudioWarnings = 0;
    previousHandler = qInstallMessageHandler(countAudioWarnings);
    for (const char* file : {"bell.wav", "notify.wav", "complete.wav", "bell.wav"}) {
      player.command("Close");
      player.setFileName(file);
      player.command("Open");
      player.command("Play");
      QTest::qWait(50);
    }
    qInstallMessageHandler(previousHandler);
    const std::string text = diagnostics.str();
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    QVERIFY2(text.find("no audio output") != std::string::npos, text.c_str());
    QVERIFY2(text.find("PulseAudio") != std::string::npos, text.c_str());  // What to do.
    QCOMPARE(qtAudioWarnings, 0);
  }

  void enterPressesTheFieldsButton_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");  // "" : Enter presses nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"txt_command_h", "cmd_H"}, {"txt_command_v", "cmd_V"}, {"txt_HA", "cmd_A"}, {"txt_VA", "cmd_A"},
        {"txt_HB", "cmd_B"},        {"txt_VB", "cmd_B"},        {"txt_HC", "cmd_C"}, {"txt_VC", "cmd_C"},
        {"txt_HD", "cmd_D"},        {"txt_VD", "cmd_D"},        {"txt_CYCLE", ""},   {"txt_DELAY", ""},
        {"txt_actual_h", ""},       {"txt_interval", ""},       {"Text2", ""},       {"txt_DATE", ""}};
    for (const auto& [field, button] : cases) QTest::addRow("%s", field) << field << button;
  }
  void enterPressesTheFieldsButton() {
    QFETCH(QString, field);
    QFETCH(QString, button);
    auto* edit = qobject_cast<QLineEdit*>(window->widgetNamed(field.toStdString()));
    QVERIFY(edit != nullptr);
    QSignalSpy clicks(window.get(), &PanelWindow::clicked);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);  // The keypad's Enter too.
    if (button.isEmpty()) {
      QCOMPARE(clicks.count(), 0);
    } else {
      QCOMPARE(clicks.count(), 2);
      QCOMPARE(clicks.at(0).at(0).toString(), button);
      QCOMPARE(clicks.at(1).at(0).toString(), button);
    }
  }

  // Every field, button and clickable picture of the panel, and only those.
  void everyControlHasAOneLineTooltip() {
    QStringList missing, extra;
    for (const LayoutItem& item : LayoutItems()) {
      const QWidget* widget = window->widgetNamed(item.name);
      const bool control = item.kind == LayoutKind::Field || item.kind == LayoutKind::Button ||
                           (item.kind == LayoutKind::Picture && rig->access.show(item.name).has_value());
      const QString tip = widget->toolTip();
      if (control && (tip.isEmpty() || tip.contains('\n') || tip.size() > 100)) missing << qt(item.name);
      if (!control && !tip.isEmpty()) extra << qt(item.name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no one-line tooltip: " + missing.join(", ")));
    QVERIFY2(extra.isEmpty(), qPrintable("a tooltip on what is no control: " + extra.join(", ")));
  }

  // The help tables name only elements the layout has.
  void theHelpNamesOnlyLayoutElements() {
    for (const LayoutItem& item : LayoutItems())
      if (!EnterPresses(item.name).empty())
        QVERIFY2(std::any_of(LayoutItems().begin(), LayoutItems().end(),
                             [&](const LayoutItem& b) {
                               return b.name == EnterPresses(item.name) && b.kind == LayoutKind::Button;
                             }),
                 qPrintable(qt(item.name) + " presses no button of the layout"));
  }

  // End to end through the session: Enter in the horizontal Command field
  // sends it, as HORIZONTAL CONTROL would, and the axis arrives.
  void enterInACommandFieldMovesTheAxis() {
    cleanup();
    WindowSession session(Options{});
    QVERIFY(session.start());
    auto* edit = qobject_cast<QLineEdit*>(session.window().widgetNamed("txt_command_h"));
    edit->selectAll();
    QTest::keyClicks(edit, "3");
    QTest::keyClick(edit, Qt::Key_Return);
    const auto actual = [&] { return session.panel().show("txt_actual_h")->text; };
    QTRY_COMPARE_WITH_TIMEOUT(actual(), std::string("3"), 5000);
    session.window().close();
  }
};

int main(int argc, char** argv) {
  // No audio server to be found: a machine without sound.
  qputenv("PULSE_SERVER", "unix:/nonexistent/stepper-panel-test");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  WindowHelpTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_help_test.moc"
