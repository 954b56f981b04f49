#pragma once
// The step engine: the controller, its two timers and the port on a thread
// of their own, so no repaint, web request or other client delays a step.
//
// Threads and who owns what:
// - The engine thread owns the Controller and its features, the
//   ControllerAccess, the port (opened, written and closed only there), the
//   step timer (absolute 50 ms deadlines), the status timer (500 ms) and the
//   sequence's wait (this class is the wait's EventPump).
// - The owner thread (the GUI thread) posts commands by external name and
//   takes batches of changes; it never touches the controller after the
//   constructor. Both directions are lock-free handoffs with an eventfd to
//   wake the other side, so neither thread ever waits for the other.
//
// The wait: while the sequence waits inside a step tick, posted commands and
// status ticks run (Stop during an intermission works as ever); step ticks
// falling due are dropped and the next comes on the 50 ms grid. Closing
// during a wait: the Close command runs inside the wait (the port closes),
// then the wait unwinds the tick without another write and the thread ends.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/controller.h"
#include "control/controller_access.h"
#include "engine/cpu_latency.h"
#include "engine/deadline_timer.h"
#include "engine/engine_batches.h"
#include "engine/engine_link.h"
#include "engine/handoff.h"
#include "engine/realtime.h"

struct EngineSettings {
  bool tryRealtime = true;    // SCHED_FIFO when permitted (see realtime.h).
  int realtimePriority = 40;  // Below the kernel's interrupt threads (50).
  // How many step-tick latenesses to keep for a benchmark (0: none).
  std::size_t latenessRecord = 0;
  // Runs on the engine thread right after a successful start-up, before the
  // first tick (the saved state is restored there).
  std::function<void(Controller&)> afterStart = {};
  // The mount profile the axes move by (copied); none: one step a tick.
  const MountProfile* profile = nullptr;
};

// The settings as the environment asks: STEPPER_REALTIME=off (or 0) keeps
// the engine at normal priority.
EngineSettings EngineSettingsFromEnvironment();

// Step-tick counts since start-up. A tick is late when it begins more than
// kLateAfter after its deadline; deadlines passed while an earlier tick still
// ran are missed (overload) or dropped (the sequence's wait): no catching up,
// the next tick comes on the grid.
struct TickStats {
  static constexpr std::chrono::microseconds kLateAfter{1000};
  std::uint64_t ticks = 0, late = 0, missed = 0, droppedInWait = 0;
  std::chrono::microseconds maxLateness{};
};

class Engine : public EngineLink, private EventPump {
 public:
  // Builds the controller here, on the owner thread, and starts the engine
  // thread; the panel is not started until a Start command. `port` and
  // `clock` must outlive the engine; `clock` is read from both threads.
  Engine(PortOutput& port, const Clock& clock, const EngineSettings& settings, std::ostream& diagnostics);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // EngineLink (owner thread).
  void post(EngineCommand command) override;
  std::unique_ptr<ChangeBatch> takeChanges() override;
  int changesFd() const override { return changesReady_.fd(); }
  const PanelSnapshot& initial() const override { return initial_; }
  const Clock& clock() const override { return clock_; }

  // Ends the engine thread and waits for it: a wait in progress unwinds.
  // The panel is not closed (post Close for that). Idempotent.
  void stop();
  // The scheduling policy the engine thread got.
  const RealtimeOutcome& realtime() const { return realtime_; }
  TickStats tickStats() const;
  // Each recorded tick's lateness in microseconds; only after stop().
  const std::vector<float>& lateness() const { return lateness_; }
  // Under a profile: each recorded motor step's lateness (the time its
  // byte was written against its planned time), microseconds; after stop().
  const std::vector<float>& stepLateness() const { return stepLateness_; }

 private:
  struct Unwind {};  // Thrown out of a wait when the engine must end.

  void run();
  void runCommands();
  void runCommand(const EngineCommand& command);
  void stepTick();
  void statusTick();
  // Under a profile: the motor steps due by now.
  void motionSteps();
  // How long poll may sleep: until the next motor step, or for ever.
  std::optional<timespec> untilNextStep() const;
  template <typename Handler>
  void guarded(Handler handler);
  void publish();
  void processPendingEvents(std::chrono::microseconds deadline) override;

  const Clock& clock_;
  EngineSettings settings_;
  std::ostream& diagnostics_;
  class ForwardedSoundPlayer;
  std::unique_ptr<ForwardedSoundPlayer> firstPlayer_, secondPlayer_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<ControllerAccess> access_;
  PanelSnapshot initial_;

  Handoff<CommandBatch> commands_;
  Wakeup commandsReady_;
  Handoff<ChangeBatch> changes_;
  Wakeup changesReady_;
  DeadlineTimer stepTimer_, statusTimer_;

  // Engine thread only.
  ChangeBatch filling_;
  std::vector<StateView> publishedState_;
  MotionStatus publishedMotion_;
  std::uint64_t begun_ = 0, done_ = 0, publishedBegun_ = 0, publishedDone_ = 0;
  bool finished_ = false;
  int waitsEntered_ = 0;  // Waits begun, to tell a tick that waited.
  std::vector<float> lateness_, stepLateness_;

  // Written by the engine thread, read by the owner.
  std::atomic<std::uint64_t> ticks_{0}, late_{0}, missed_{0}, droppedInWait_{0};
  std::atomic<std::int64_t> maxLatenessUs_{0};
  RealtimeOutcome realtime_;  // Set before the constructor returns.
  // The engine thread's own: its policy, and the request held while it
  // times motor steps at real-time priority.
  bool fifo_ = false;
  CpuLatencyRequest cpuLatency_;
  std::thread thread_;
};
