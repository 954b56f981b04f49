// The engine thread with the real controller on the simulated port: commands
// run in the order posted, changes arrive on the owner thread, a stalled
// owner does not hold the engine up, and the sequence's wait keeps its
// behaviour (commands run inside it, step ticks do not, close ends it).
// Nothing here asserts a duration: each loop that waits for the engine is
// only bounded, so a broken engine fails instead of hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "control/coil_output.h"
#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/recording_port.h"
#include "io/recording_sound_player.h"
#include "io/simulated_port.h"
#include "io/system_clock.h"

namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::Field;

// Notes the thread of every call the engine makes on the port.
class ThreadNotingPort : public PortOutput {
 public:
  explicit ThreadNotingPort(PortOutput& inner) : inner_(inner) {}
  bool open() override { return note(inner_.open()); }
  void close() override {
    note(true);
    inner_.close();
  }
  bool write(std::uint8_t lines) override { return note(inner_.write(lines)); }
  std::vector<std::thread::id> threads;  // Read only once the engine has stopped.

 private:
  bool note(bool result) {
    threads.push_back(std::this_thread::get_id());
    return result;
  }
  PortOutput& inner_;
};

EngineSettings QuietSettings() {
  EngineSettings settings;
  settings.tryRealtime = false;  // The tests share the machine; the policy is the benchmark's concern.
  return settings;
}

struct EngineRig {
  SystemClock clock;
  SimulatedPort simulated;
  RecordingPort recorded{clock, simulated, CoilOutput::kDataRegister};
  ThreadNotingPort port{recorded};
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer first{clock, "MMCWAVE", sounds}, second{clock, "MMCWAVE_2", sounds};
  std::ostringstream diagnostics;
  Engine engine{port, clock, QuietSettings(), diagnostics};
  EngineAccess access{engine, &first, &second};
  std::vector<PanelChange> seen;
  std::vector<std::thread::id> listenerThreads;

  EngineRig() {
    access.subscribe([this](const PanelChange& change) {
      seen.push_back(change);
      listenerThreads.push_back(std::this_thread::get_id());
    });
  }

  std::string text(const char* element) const { return access.show(element)->text; }
  std::string state(const char* variable) const { return access.state(variable)->value; }

  // Delivers changes until `done` holds; false if it never does within a
  // generous bound (a hang guard, not a timing check).
  bool deliverUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 6000; ++round) {
      access.deliver();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Starts an automation of `cycles` quick passes and returns once its first
  // intermission of `seconds` has begun (the engine then waits inside a step tick).
  void intoIntermission(const char* seconds, const char* cycles = "2") {
    ASSERT_TRUE(access.start());
    for (const char* field : {"txt_HB", "txt_VB", "txt_HC", "txt_VC"}) access.type(field, "0");
    access.type("txt_CYCLE", cycles);
    access.type("txt_DELAY", seconds);
    access.click("cmd_AUTO");
    ASSERT_TRUE(deliverUntil([this] { return text("txt_AUTO") == "1"; }));
  }
};

TEST(Engine, RunsCommandsInOrderAndDeliversChangesOnTheOwnerThread) {
  EngineRig rig;
  ASSERT_TRUE(rig.access.start());
  rig.access.type("txt_command_v", "3");
  rig.access.click("cmd_V");  // Runs after the typing: the command is 3.
  EXPECT_EQ(rig.state("position_command_V"), "3");
  ASSERT_TRUE(rig.deliverUntil([&] { return rig.text("txt_actual_v") == "3"; }));
  rig.engine.stop();
  rig.access.deliver();

  EXPECT_THAT(rig.listenerThreads, Each(std::this_thread::get_id()));
  // Every byte the port accepted reached the owner, in the engine's order.
  std::vector<int> written, delivered;
  for (const PortCall& call : rig.recorded.calls())
    if (call.function == PortCall::Function::Write) written.push_back(call.value);
  for (const PanelChange& change : rig.seen)
    if (change.kind == PanelChange::Kind::PortWrite) delivered.push_back(change.lines);
  EXPECT_EQ(delivered, written);
  // The start-up cue was played by the owner's player.
  EXPECT_THAT(rig.sounds, Contains(Field(&SoundCommand::verb, "Play")));
  EXPECT_NE(rig.port.threads.front(), std::this_thread::get_id());
  EXPECT_THAT(rig.port.threads, Each(rig.port.threads.front()));
}

TEST(Engine, AStalledOwnerDoesNotHoldTheEngineUpAndGetsEachElementOnce) {
  EngineRig rig;
  ASSERT_TRUE(rig.access.start());
  rig.access.type("txt_command_v", "30000");
  rig.access.click("cmd_V");
  // The owner takes nothing while the engine runs 40 more ticks.
  const std::uint64_t before = rig.engine.tickStats().ticks;
  for (int round = 0; round < 6000 && rig.engine.tickStats().ticks < before + 40; ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(rig.engine.tickStats().ticks, before + 40);

  rig.seen.clear();
  rig.access.deliver();
  const auto count = [&](auto predicate) {
    return std::count_if(rig.seen.begin(), rig.seen.end(), predicate);
  };
  EXPECT_EQ(count([](const PanelChange& c) { return c.element.name == "txt_actual_v"; }), 1);
  EXPECT_GE(count([](const PanelChange& c) { return c.kind == PanelChange::Kind::PortWrite; }), 40);
  EXPECT_EQ(rig.access.dropped(), 0u);
}

TEST(Engine, CommandsRunInsideTheWaitAndStepTicksDoNot) {
  EngineRig rig;
  rig.intoIntermission("60");
  const TickStats before = rig.engine.tickStats();
  rig.access.click("cmd_BATT_MANAGER");  // Runs inside the wait, which goes on.
  rig.access.type("txt_command_h", "5");
  rig.access.click("cmd_H");
  EXPECT_EQ(rig.state("position_command_H"), "5");
  EXPECT_EQ(rig.state("batt_saver"), "1");
  EXPECT_EQ(rig.engine.tickStats().ticks, before.ticks);  // Still the tick that waits.
  rig.access.close();
  rig.engine.stop();
  // The legs' quarter-second waits dropped the ticks that fell due in them.
  EXPECT_GT(rig.engine.tickStats().droppedInWait, 0u);
}

TEST(Engine, StopDuringAnIntermissionRunsAtOnce) {
  EngineRig rig;
  rig.intoIntermission("60");
  const std::uint64_t ticks = rig.engine.tickStats().ticks;
  rig.sounds.clear();
  rig.access.click("Image_STOP");
  EXPECT_EQ(rig.state("energy"), "0");
  EXPECT_EQ(rig.state("sequence_active"), "0");
  EXPECT_EQ(rig.state("cycle"), rig.state("cycle_set"));  // No further pass after the pause.
  EXPECT_THAT(rig.sounds, Contains(Field(&SoundCommand::file, "CHIMES.WAV")));
  EXPECT_EQ(rig.engine.tickStats().ticks, ticks);  // Inside the same wait.
}

TEST(Engine, ClosingDuringAWaitClosesThePortOnTheEngineThreadAndEnds) {
  EngineRig rig;
  bool closedOnOwner = false;
  const std::thread::id owner = std::this_thread::get_id();
  rig.access.onClosed([&] { closedOnOwner = std::this_thread::get_id() == owner; });
  rig.intoIntermission("600");
  rig.access.close();
  EXPECT_TRUE(rig.access.closed());
  EXPECT_TRUE(rig.access.ended());
  EXPECT_TRUE(closedOnOwner);
  rig.engine.stop();  // Returns: the thread has ended without waiting out the pause.

  const std::vector<PortCall>& calls = rig.recorded.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().function, PortCall::Function::Close);  // Nothing written after the close.
  EXPECT_FALSE(rig.simulated.isOpen());
  EXPECT_NE(rig.port.threads.back(), std::this_thread::get_id());
  EXPECT_THAT(rig.port.threads, Each(rig.port.threads.front()));
}

TEST(Engine, AFailedStartUpReportsTheErrorAndEnds) {
  SystemClock clock;
  SimulatedPort port;
  port.failInitialize();
  std::ostringstream diagnostics;
  Engine engine(port, clock, QuietSettings(), diagnostics);
  EngineAccess access(engine, nullptr, nullptr);
  int fatal = 0;
  access.subscribe([&](const PanelChange& change) {
    if (change.kind == PanelChange::Kind::Fatal) fatal = change.errorNumber;
  });
  EXPECT_FALSE(access.start());
  EXPECT_EQ(fatal, 999);
  EXPECT_TRUE(access.closed());
  EXPECT_EQ(access.click("cmd_A"), CommandStatus::Done);  // Returns: nothing runs any more.
}

TEST(Engine, DestroyedDuringAWaitEndsWithoutClosingThePanel) {
  auto rig = std::make_unique<EngineRig>();
  rig->intoIntermission("600");
  rig->engine.stop();
  EXPECT_TRUE(rig->simulated.isOpen());
  rig.reset();
}

}  // namespace

namespace {

// Under a mount profile the engine thread makes each motor step at its own
// time: a move arrives exactly, every step's byte reaches the port from the
// engine thread, and each step's lateness is recorded for the benchmark.
TEST(Engine, UnderAProfileEachStepRunsAtItsOwnTimeAndTheMoveArrives) {
  MountProfile profile = ClassicProfile();
  profile.name = "fast";
  profile.vertical.drive = DriveMode::Half;
  profile.vertical.maxSpeed = 180;  // 200 half steps a second.
  profile.vertical.acceleration = 720;
  SystemClock clock;
  SimulatedPort simulated;
  RecordingPort recorded{clock, simulated, CoilOutput::kDataRegister};
  ThreadNotingPort port{recorded};
  std::ostringstream diagnostics;
  EngineSettings settings = QuietSettings();
  settings.profile = &profile;
  settings.latenessRecord = 100;
  Engine engine{port, clock, settings, diagnostics};
  EngineAccess access{engine, nullptr, nullptr};
  ASSERT_TRUE(access.start());
  access.type("txt_command_v", "120");
  access.click("cmd_V");
  bool arrived = false;
  for (int round = 0; round < 1000 && !arrived; ++round) {
    access.deliver();
    arrived = access.state("position_actual_V")->value == "120";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(arrived);
  engine.stop();
  std::size_t writes = 0;
  for (const PortCall& call : recorded.calls()) writes += call.function == PortCall::Function::Write ? 1 : 0;
  EXPECT_GE(writes, 120u);  // Start-up's 0 and every step.
  EXPECT_EQ(engine.stepLateness().size(), 120u);
  EXPECT_THAT(std::vector<std::thread::id>(port.threads.begin() + 1, port.threads.end()),
              Each(port.threads[1]));
}

}  // namespace
