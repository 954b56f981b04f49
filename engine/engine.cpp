#include "engine/engine.h"

#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <utility>

#include "control/names.h"
#include "model/program_error.h"

namespace {

std::vector<StateView> StateOf(const Controller& controller) {
  std::vector<StateView> state;
  for (std::string_view name : StateNames()) state.push_back(*ReadState(controller, name));
  return state;
}

bool SameState(const std::vector<StateView>& a, const std::vector<StateView>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StateView& x, const StateView& y) {
    return x.kind == y.kind && x.value == y.value;
  });
}

timespec Timeout(std::chrono::microseconds remaining) {
  // At least a microsecond: the wait ends only once its time has strictly passed.
  const long long us = std::max<long long>(1, remaining.count());
  return {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000 * 1000)};
}

}  // namespace

// The controller's sound players on the engine thread: each call is passed
// to the owner thread, where the real (Qt Multimedia) player makes it.
class Engine::ForwardedSoundPlayer : public SoundPlayer {
 public:
  ForwardedSoundPlayer(Engine& engine, int player) : engine_(engine), player_(player) {}
  void setFileName(const std::string& file) override { forward({player_, "", file}); }
  void command(const std::string& verb) override { forward({player_, verb, ""}); }

 private:
  void forward(SoundCall call) {
    EngineEvent event;
    event.kind = EngineEvent::Kind::Sound;
    event.sound = std::move(call);
    engine_.filling_.add(std::move(event));
  }
  Engine& engine_;
  int player_;
};

Engine::Engine(PortOutput& port, const Clock& clock, const EngineSettings& settings,
               std::ostream& diagnostics)
    : clock_(clock),
      settings_(settings),
      diagnostics_(diagnostics),
      firstPlayer_(std::make_unique<ForwardedSoundPlayer>(*this, 0)),
      secondPlayer_(std::make_unique<ForwardedSoundPlayer>(*this, 1)) {
  controller_ = std::make_unique<Controller>(Platform{port, *firstPlayer_, *secondPlayer_, clock_, *this,
                                                      [this] {
                                                        filling_.closed = true;
                                                        finished_ = true;
                                                      }},
                                             settings_.profile);
  access_ = std::make_unique<ControllerAccess>(*controller_);
  initial_.elements = access_->panel();
  initial_.stateNames = access_->stateNames();
  initial_.state = StateOf(*controller_);
  publishedState_ = initial_.state;
  initial_.motion = publishedMotion_ = access_->motionStatus();
  access_->subscribe([this](const PanelChange& change) {
    EngineEvent event;
    event.change = change;
    event.seen = begun_;
    filling_.add(std::move(event));
  });
  lateness_.reserve(settings_.latenessRecord);
  if (controller_->profile() != nullptr) stepLateness_.reserve(settings_.latenessRecord * 100);

  // The thread sets its own policy; the constructor returns once it has.
  std::promise<RealtimeOutcome> entered;
  std::future<RealtimeOutcome> outcome = entered.get_future();
  thread_ = std::thread([this, &entered] {
    // Sleeps end on time, not up to 50 µs late: motor steps are timed by them.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const RealtimeOutcome outcome =
        EnterRealtime(settings_.tryRealtime, settings_.realtimePriority, diagnostics_);
    fifo_ = outcome.fifo;
    entered.set_value(outcome);
    run();
  });
  realtime_ = outcome.get();
}

Engine::~Engine() { stop(); }

void Engine::post(EngineCommand command) {
  CommandBatch batch;
  batch.commands.push_back(std::move(command));
  commands_.put(std::move(batch));
  commandsReady_.signal();
}

std::unique_ptr<ChangeBatch> Engine::takeChanges() {
  changesReady_.clear();
  return changes_.take();
}

void Engine::stop() {
  if (!thread_.joinable()) return;
  post({EngineCommand::Kind::Quit, "", "", 0, {}, {}});
  thread_.join();
}

TickStats Engine::tickStats() const {
  TickStats stats;
  stats.ticks = ticks_.load(std::memory_order_relaxed);
  stats.late = late_.load(std::memory_order_relaxed);
  stats.missed = missed_.load(std::memory_order_relaxed);
  stats.droppedInWait = droppedInWait_.load(std::memory_order_relaxed);
  stats.maxLateness = std::chrono::microseconds(maxLatenessUs_.load(std::memory_order_relaxed));
  return stats;
}

void Engine::run() {
  while (!finished_) {
    pollfd ready[] = {
        {stepTimer_.fd(), POLLIN, 0}, {commandsReady_.fd(), POLLIN, 0}, {statusTimer_.fd(), POLLIN, 0}};
    const std::optional<timespec> sleep = untilNextStep();
    cpuLatency_.hold(sleep.has_value() && fifo_);
    if (ppoll(ready, 3, sleep ? &*sleep : nullptr, nullptr) < 0) continue;  // EINTR: look again.
    const bool onlySteps = (ready[0].revents | ready[1].revents | ready[2].revents) == 0;
    try {
      // Motor steps first, then the step tick: their timing is what the
      // engine is for.
      motionSteps();
      if ((ready[0].revents & POLLIN) != 0) stepTick();
      if (!finished_ && (ready[1].revents & POLLIN) != 0) runCommands();
      if (!finished_ && (ready[2].revents & POLLIN) != 0) statusTick();
    } catch (const Unwind&) {
      // Close, Quit or a fatal error came during a wait: the handler the
      // wait was in ends here, without another port write.
    }
    // A wake-up for motor steps alone publishes nothing: their port writes
    // go out with the next tick's batch (every 50 ms), and the state
    // variables, read whole for each batch, are not rebuilt thousands of
    // times a second.
    if (!onlySteps || finished_) publish();
  }
  cpuLatency_.hold(false);
  stepTimer_.stop();
  statusTimer_.stop();
  filling_.ended = true;
  publish();
}

template <typename Handler>
void Engine::guarded(Handler handler) {
  try {
    handler();
  } catch (const ProgramError&) {
    // ControllerAccess has announced it on the change stream (Fatal); the
    // owner ends the program. The engine runs nothing more.
    finished_ = true;
  }
}

void Engine::runCommands() {
  commandsReady_.clear();
  const std::unique_ptr<CommandBatch> batch = commands_.take();
  if (!batch) return;
  for (const EngineCommand& command : batch->commands) {
    if (finished_) break;  // After Close, Quit or a fatal error nothing more runs.
    begun_ = std::max(begun_, command.sequence);
    runCommand(command);
    done_ = std::max(done_, command.sequence);
  }
}

void Engine::runCommand(const EngineCommand& command) {
  switch (command.kind) {
    case EngineCommand::Kind::Start:
      guarded([this] { access_->start(); });
      if (finished_) return;
      if (settings_.afterStart) settings_.afterStart(*controller_);
      // The first ticks come one period after start-up has returned.
      stepTimer_.start(std::chrono::milliseconds(controller_->panel().stepTimer.interval()));
      statusTimer_.start(std::chrono::milliseconds(controller_->panel().statusTimer.interval()));
      return;
    case EngineCommand::Kind::Click: guarded([this, &command] { access_->click(command.element); }); return;
    case EngineCommand::Kind::Type: access_->type(command.element, command.text); return;
    case EngineCommand::Kind::Move: {
      MoveResult result;
      guarded([this, &command, &result] { access_->moveTo(command.move, result); });
      filling_.moves.emplace_back(command.sequence, std::move(result));
      return;
    }
    case EngineCommand::Kind::Jog: {
      JogResult ignored;  // The owner has answered already (EngineAccess::jog).
      access_->jog(command.jog, ignored);
      return;
    }
    case EngineCommand::Kind::EndJogs: access_->endJogsOf(command.text); return;
    case EngineCommand::Kind::Close: guarded([this] { access_->close(); }); return;
    case EngineCommand::Kind::Quit: finished_ = true; return;
  }
}

void Engine::stepTick() {
  const DeadlineTimer::Passed due = stepTimer_.take();
  if (due.count == 0) return;
  const auto lateness =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - due.latest);
  ticks_.fetch_add(1, std::memory_order_relaxed);
  if (lateness > TickStats::kLateAfter) late_.fetch_add(1, std::memory_order_relaxed);
  if (lateness.count() > maxLatenessUs_.load(std::memory_order_relaxed))
    maxLatenessUs_.store(lateness.count(), std::memory_order_relaxed);
  if (lateness_.size() < lateness_.capacity()) lateness_.push_back(static_cast<float>(lateness.count()));
  // Deadlines that passed before this late wake-up are not caught up.
  missed_.fetch_add(due.count - 1, std::memory_order_relaxed);

  const int waitsBefore = waitsEntered_;
  guarded([this] { access_->stepTick(); });
  // Deadlines that passed while this tick ran are dropped too (the wait's, as
  // ever, or a slow port's): the next tick comes on the grid.
  const std::uint64_t during = stepTimer_.take().count;
  (waitsEntered_ != waitsBefore ? droppedInWait_ : missed_).fetch_add(during, std::memory_order_relaxed);
}

std::optional<timespec> Engine::untilNextStep() const {
  const auto next = controller_->nextMotionStep();
  if (!next) return std::nullopt;
  // A step already due makes the timeout the shortest there is.
  return Timeout(*next - clock_.sinceStart());
}

void Engine::motionSteps() {
  // One step at a time, each as close to its time as the clock allows, and
  // each one's lateness noted. A step far behind (the thread was held up)
  // sets its axis off again on its ramp rather than catching up in a burst.
  for (auto due = controller_->nextMotionStep(); due && !finished_; due = controller_->nextMotionStep()) {
    const auto now = clock_.sinceStart();
    if (now < *due) return;
    if (stepLateness_.size() < stepLateness_.capacity()) stepLateness_.push_back(float((now - *due).count()));
    guarded([this, &due] { access_->motionTick(*due); });
  }
}

void Engine::statusTick() {
  if (statusTimer_.take().count == 0) return;
  guarded([this] { access_->statusTick(); });
}

void Engine::publish() {
  std::vector<StateView> state = StateOf(*controller_);
  if (!SameState(state, publishedState_)) {
    filling_.state = state;
    publishedState_ = std::move(state);
  }
  MotionStatus motion = access_->motionStatus();
  if (motion != publishedMotion_) {
    filling_.motion = motion;
    publishedMotion_ = std::move(motion);
  }
  if (filling_.quiet() && begun_ == publishedBegun_ && done_ == publishedDone_) return;
  filling_.begun = publishedBegun_ = begun_;
  filling_.done = publishedDone_ = done_;
  changes_.put(std::exchange(filling_, ChangeBatch{}));
  changesReady_.signal();
}

// The sequence's wait: commands and status ticks run, step ticks do not.
void Engine::processPendingEvents(std::chrono::microseconds deadline) {
  if (finished_) throw Unwind{};
  ++waitsEntered_;
  publish();  // What the tick has changed so far reaches the owner before the engine sleeps.
  pollfd ready[] = {{commandsReady_.fd(), POLLIN, 0}, {statusTimer_.fd(), POLLIN, 0}};
  // Motor steps go on during the wait, each at its time.
  const auto nextStep = controller_->nextMotionStep();
  const timespec timeout = Timeout(std::min(deadline, nextStep.value_or(deadline)) - clock_.sinceStart());
  const int woke = ppoll(ready, 2, &timeout, nullptr);
  motionSteps();
  if (woke > 0) {
    if ((ready[0].revents & POLLIN) != 0) runCommands();
    if (!finished_ && (ready[1].revents & POLLIN) != 0) statusTick();
  }
  publish();
  if (finished_) throw Unwind{};
}

EngineSettings EngineSettingsFromEnvironment() {
  EngineSettings settings;
  const char* wanted = std::getenv("STEPPER_REALTIME");
  if (wanted != nullptr && (std::strcmp(wanted, "off") == 0 || std::strcmp(wanted, "0") == 0))
    settings.tryRealtime = false;
  return settings;
}
