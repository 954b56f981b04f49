#pragma once
// Keeps the panel's state (control/kept_state.h) in a file across restarts
// and crashes: restores it right after start-up, then saves it when a kept
// field or the saver changes, when the motors may start moving (the "moving"
// mark, one write per move), when they come to rest, and at close. What it
// says to the operator, and why, is in docs/state.md.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "control/controller.h"
#include "control/event_observer.h"
#include "io/clock.h"
#include "persist/state_format.h"
#include "persist/state_lock.h"

struct StateSettings {
  std::string file;     // The state file; empty: nothing is kept.
  std::string portKey;  // This run's entry in it (PortStateKey).
  bool fresh = false;   // --fresh: restore nothing, then save over it as usual.
};

class StateKeeper : private EventObserver {
 public:
  // A message for the operator: one sentence, without the program's name.
  using Say = std::function<void(const std::string&)>;

  // While a sequence runs, its pauses between legs are written at most this
  // often (each such write costs a second one, the "moving" mark when the
  // next leg starts); the file says "moving" in between. An hour of
  // automation then takes about 120 writes, not one or two per leg.
  static constexpr std::chrono::seconds kCheckpointSpacing{60};
  // Typing writes at most this often (key repeat would be 30 a second); the
  // status tick comes every 500 ms to write what was held back.
  static constexpr std::chrono::seconds kSettingsSpacing{1};
  // A longer file is not a state file.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  // Both must outlive the keeper.
  StateKeeper(Controller& controller, const Clock& clock, StateSettings settings, Say say);
  ~StateKeeper() override;
  StateKeeper(const StateKeeper&) = delete;
  StateKeeper& operator=(const StateKeeper&) = delete;

  // Right after a successful start-up: takes the lock, reads the file,
  // restores this port's entry (unless fresh), and keeps saving from then on.
  void restore();

  // The last run ended while the motors could move: the positions restored
  // are only an estimate (said once by restore(); front-ends show it too).
  bool positionsAreEstimates() const { return estimate_; }
  const std::string& estimateNotice() const { return estimateNotice_; }
  bool saving() const { return mode_ == Mode::Saving; }
  long writes() const { return writes_; }
  const std::string& file() const { return settings_.file; }

 private:
  enum class Mode { Idle, Saving, NotSaving };

  void eventHandled() override;
  void closing() override;

  void readFile();
  void useEntry(const SavedEntry& entry);
  void badFile(const std::string& reason);
  void cannotSave(const std::string& why);
  PositionLimits limits() const;
  // Writes this port's entry: `state`, with the "moving" mark `moving`.
  void save(const KeptState& state, bool moving);

  Controller& controller_;
  const Clock& clock_;
  StateSettings settings_;
  Say say_;
  StateLock lock_;
  Mode mode_ = Mode::Idle;
  StateEntries entries_;  // Every port's entry, this one's as last written.
  KeptState written_;     // This port's entry as this run last wrote it (or found it).
  bool writtenMoving_ = false;
  std::chrono::microseconds lastWrite_{};
  std::chrono::microseconds lastPositionWrite_{};
  std::string failure_;  // Why saving stopped, said again at close.
  bool estimate_ = false;
  std::string estimateNotice_;
  long writes_ = 0;
};

// How every mode starts keeping the state, right after the panel's start-up
// and on the thread that runs the controller: the keeper is made beside the
// controller and restores the saved state at once.
std::unique_ptr<StateKeeper> StartKeeping(Controller& controller, const Clock& clock, StateSettings settings,
                                          StateKeeper::Say say);
