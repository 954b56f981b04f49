// The runtime's one shutdown order, seen by recording services: commands
// refused first, clients told while the panel is still open, the panel
// closed before the goodbye, services stopped last to first, then the exit.
// The same order after a fatal error, with the report before it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/panel_runtime.h"

namespace {

using Record = std::vector<std::string>;

// Stands in for a real service. Each lifecycle call appends "<name> <step>" to the shared record,
// so one vector shows the order across both services and the front. It holds a reference to the
// run's runtime pointer, not a copy, so it reads whatever that pointer holds when a step is
// called.
class RecordingService : public Service {
 public:
  RecordingService(std::string name, Record& record, PanelRuntime*& runtime, bool startFails = false)
      : name_(std::move(name)), record_(record), runtime_(runtime), startFails_(startFails) {}

  std::string name() const override { return name_; }
  // Records the attempt even when it fails, so a failed start still shows in the record; on
  // failure it fills `error` and returns false.
  bool start(const ServiceStart&, std::string& error) override {
    record_.push_back(name_ + " start");
    if (startFails_) error = name_ + " cannot listen";
    return !startFails_;
  }
  // Probes by clicking a real button. Closing means refusal was already in force when this service
  // was told to stop accepting; any other status marks the line "(commands RUN)", and the order
  // comparison then fails.
  void stopAccepting() override {
    // A command that arrives now is refused, not run.
    const bool refused = runtime_->panel().click("cmd_ENERGIZE") == CommandStatus::Closing;
    record_.push_back(name_ + " stopAccepting" + (refused ? " (commands refused)" : " (commands RUN)"));
  }
  void tellClients() override { record_.push_back(name_ + " tellClients" + panelIs()); }
  void sayGoodbye() override { record_.push_back(name_ + " sayGoodbye" + panelIs()); }
  void stop() override { record_.push_back(name_ + " stop"); }

 private:
  std::string panelIs() const { return runtime_->panelClosed() ? " (panel closed)" : " (panel open)"; }

  std::string name_;
  Record& record_;
  PanelRuntime*& runtime_;
  bool startFails_;
};

// One runtime with two recording services, added as web then mqtt. The front's fatal-report and
// exit hooks write into the same record, so their place among the service steps is checked too.
struct RuntimeRun {
  Record record;
  PanelRuntime* runtime = nullptr;
  std::unique_ptr<PanelRuntime> owner;
  bool exited = false;

  explicit RuntimeRun(const std::string& port, bool secondFails = false) {
    Options options;
    options.port = *ParsePortChoice(port);
    PanelRuntime::Front front;
    front.reportFatal = [this](const ProgramError& e) {
      record.push_back("report error " + std::to_string(e.number()));
    };
    // Also sets `exited`, which is what untilExit polls.
    front.exit = [this](int status) {
      record.push_back("exit " + std::to_string(status));
      exited = true;
    };
    EngineSettings engine;
    engine.tryRealtime = false;
    owner = std::make_unique<PanelRuntime>(options, std::move(front), std::cerr, engine);
    runtime = owner.get();
    owner->addService(std::make_unique<RecordingService>("web", record, runtime));
    owner->addService(std::make_unique<RecordingService>("mqtt", record, runtime, secondFails));
  }
  // Runs the Qt event loop in 10 ms slices until the exit hook has fired, giving up after 500
  // turns (about five seconds); callers check `exited` themselves afterwards.
  void untilExit() {
    for (int turns = 0; !exited && turns < 500; ++turns) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
};

// The expected shutdown with web added before mqtt: each phase runs over the services in add
// order, except stop, which runs in reverse.
const Record kShutdownSteps = {
    "web stopAccepting (commands refused)",
    "mqtt stopAccepting (commands refused)",
    "web tellClients (panel open)",
    "mqtt tellClients (panel open)",
    "web sayGoodbye (panel closed)",
    "mqtt sayGoodbye (panel closed)",
    "mqtt stop",
    "web stop",
};

Record Concat(Record head, const Record& tail, const std::string& last) {
  head.insert(head.end(), tail.begin(), tail.end());
  head.push_back(last);
  return head;
}

TEST(PanelRuntime, ShutdownRunsInOneOrder) {
  RuntimeRun run("sim");
  ASSERT_TRUE(run.owner->start());
  run.owner->shutdown(0);
  run.owner->shutdown(0);  // Once only.
  // The second shutdown call must add nothing: the record holds exactly one pass and one exit.
  EXPECT_EQ(run.record, Concat({"web start", "mqtt start"}, kShutdownSteps, "exit 0"));
  EXPECT_EQ(run.owner->status(), 0);
}

TEST(PanelRuntime, AFatalErrorIsToldReportedThenShutsDownInTheSameOrder) {
  // The second write fails: the first energized step after start-up.
  RuntimeRun run("sim:fail-write=2");
  ASSERT_TRUE(run.owner->start());
  run.owner->panel().type("txt_command_v", "75");
  run.owner->panel().click("cmd_V");
  run.owner->panel().click("cmd_ENERGIZE");
  run.untilExit();
  ASSERT_TRUE(run.exited);
  Record expected = {"web start", "mqtt start", "web tellClients (panel open)",
                     "mqtt tellClients (panel open)", "report error 999"};
  // The engine has ended with the error: the panel does not close again.
  Record steps = kShutdownSteps;
  // Swaps the tag on each goodbye line; 14 is the length of "(panel closed)", so only the tag is
  // replaced.
  for (std::string& step : steps)
    if (step.find("sayGoodbye") != std::string::npos)
      step.replace(step.find("(panel closed)"), 14, "(panel open)");
  EXPECT_EQ(run.record, Concat(expected, steps, "exit 1"));
  EXPECT_EQ(run.owner->status(), 1);
}

TEST(PanelRuntime, AFailedStartUpIsReportedAndNoServiceStarts) {
  RuntimeRun run("sim:fail-init");
  EXPECT_FALSE(run.owner->start());
  EXPECT_NE(std::find(run.record.begin(), run.record.end(), "report error 999"), run.record.end());
  // Any service start would leave a line containing " start"; the stop and goodbye lines never
  // contain that text.
  for (const std::string& line : run.record) EXPECT_EQ(line.find(" start"), std::string::npos) << line;
  ASSERT_FALSE(run.record.empty());
  EXPECT_EQ(run.record.back(), "exit 1");
  EXPECT_EQ(run.owner->status(), 1);
}

TEST(PanelRuntime, AServiceThatCannotStartEndsTheRunWithStatus2) {
  // mqtt's start fails after web's has succeeded; only the status is checked here.
  RuntimeRun run("sim", /*secondFails=*/true);
  EXPECT_FALSE(run.owner->start());
  EXPECT_EQ(run.owner->status(), 2);
}

}  // namespace
