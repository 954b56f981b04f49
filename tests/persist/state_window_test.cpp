// The window with a state file: the restored texts reach the widgets, a
// close saves, the "moving" estimate shows in a dialog over the panel, and
// the options choose the default location for the window mode only.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTest>
#include <cstdlib>

#include "app/options.h"
#include "app/state_choice.h"
#include "app/window_session.h"
#include "tests/persist/kept_run.h"

// Each test slot runs between init and cleanup, so every test gets a new scratch StateFolder and
// its own state file path. Resetting the folder in cleanup keeps one test's saved state out of the
// next.
class StateWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<StateFolder> folder;
  std::string file;

  // Builds a session on this test's state file. Any ProgramError fails the running test through
  // the handler. A failed start returns nullptr, so the caller's QVERIFY ends the test.
  std::unique_ptr<WindowSession> startSession() {
    Options options;
    options.stateFile = file;
    auto session = std::make_unique<WindowSession>(options, [](const ProgramError& e) { QFAIL(e.what()); });
    if (!session->start()) return nullptr;
    return session;
  }
  static QLineEdit* field(WindowSession& session, const char* name) {
    return qobject_cast<QLineEdit*>(session.window().widgetNamed(name));
  }

 private slots:
  void init() {
    folder = std::make_unique<StateFolder>();
    file = folder->file();
  }
  void cleanup() { folder.reset(); }

  void aCloseSavesAndTheNextWindowShowsTheKeptTexts() {
    {
      // The first session lives only in this block, so it is destroyed before the file is read and
      // before the second session starts on the same file.
      auto session = startSession();
      QVERIFY(session);
      QLineEdit* target = field(*session, "txt_HC");
      // Selecting everything first makes the typed "-9" replace the field's text rather than add
      // to it.
      target->selectAll();
      QTest::keyClicks(target, "-9");
      session->window().close();  // The operator closes the window.
    }
    QCOMPARE(EntryIn(file).state.targetHorizontal[2], std::string("-9"));
    auto session = startSession();
    QVERIFY(session);
    QCOMPARE(field(*session, "txt_HC")->text(), QString("-9"));
    // After a normal close, the next start opens no notice dialog.
    QVERIFY(session->window().findChild<QMessageBox*>("stateNotice") == nullptr);
  }

  void theMovingEstimateShowsInADialogOverThePanel() {
    {
      KeptRun crashed(file);
      // The click plus the rig run leave a move under way when the block ends. The next start
      // reads that as "moving" and shows the estimate notice.
      crashed.rig.click("cmd_B");
      crashed.rig.run(500);
    }  // Ends without a close: the file says "moving".
    auto session = startSession();
    QVERIFY(session);
    QVERIFY(session->stateKeeper()->positionsAreEstimates());
    auto* box = session->window().findChild<QMessageBox*>("stateNotice");
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains("only an estimate"));
    QVERIFY(box->text().contains("Zero Calc"));
    // The panel runs on behind it: the step tick fills the interval field.
    QTRY_COMPARE(session->panel().show("txt_interval")->text, std::string("50"));
  }

  void theWindowModeKeepsItsStateInTheDefaultFolderAndTheBatchModeKeepsNone() {
    // XDG_STATE_HOME is set to the scratch folder only around the calls that may read it and is
    // restored straight after, so the change does not reach later tests.
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(folder->path()));
    std::string error, warning;
    const auto window = ParseOptions({"--port", "sim"}, error);
    const auto batch = ParseOptions({"--script", "x"}, error);
    // A --state given with --script names the file outright and turns off the default location,
    // even though batch mode alone keeps none.
    const auto named = ParseOptions({"--script", "x", "--state", "/s.json", "--fresh"}, error);
    qputenv("XDG_STATE_HOME", before);
    QVERIFY(window && batch && named);
    QVERIFY(window->defaultState && !batch->defaultState && !named->defaultState);
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(folder->path()));
    const StateSettings windowState = StateSettingsFor(*window, warning);
    qputenv("XDG_STATE_HOME", before);
    // The default file is the state home, then stepper-panel, then the port name with .json. With
    // --port sim that is stepper-panel/sim.json under the scratch folder.
    QCOMPARE(windowState.file, folder->path() + "/stepper-panel/sim.json");
    QCOMPARE(StateSettingsFor(*batch, warning).file, std::string());
    QCOMPARE(named->stateFile, std::string("/s.json"));
    QVERIFY(named->fresh);
    QVERIFY(warning.empty());
  }
};

int main(int argc, char** argv) {
  // The offscreen platform must be chosen before QApplication is built, so the tests run without a
  // display. Fusion gives the widgets the same look on any machine.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  StateWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "state_window_test.moc"
