#pragma once
// One run of the panel, whatever shows it: the port stack, the step engine
// with its panel access, the state keeper, the services (web server, MQTT)
// and the fatal-error path, assembled here once for the window and the
// headless mode. A mode adds what it shows and nothing else.
//
// Shutdown has one order in every mode (shutdown()):
//   1. stop accepting commands: the panel refuses them, services take no
//      new connections;
//   2. tell the clients: what they have not had yet goes out;
//   3. close the panel: the port closes, its lines keep their last byte;
//   4. say goodbye: the MQTT client publishes the closed panel and "offline";
//   5. stop the services;
//   6. exit with the status.
// A fatal error (a failed port write, a failed start-up) is said on
// standard error, reported by the mode (the window's dialog), and then runs
// the same order with status 1.
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/service.h"
#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/port_stack.h"
#include "io/sound_player.h"
#include "io/system_clock.h"
#include "model/program_error.h"
#include "persist/state_keeper.h"

class PanelRuntime {
 public:
  struct Front {
    SoundPlayer* firstPlayer = nullptr;  // May be null: the cues still reach subscribers.
    SoundPlayer* secondPlayer = nullptr;
    // What the state keeper says (from the engine thread), without the
    // program's name.
    StateKeeper::Say say;
    // Shows a fatal error before the shutdown runs (the window's dialog).
    std::function<void(const ProgramError&)> reportFatal;
    // The last step of the shutdown: end the event loop with `status`.
    std::function<void(int status)> exit;
    // Changes reach the front-end at most this often (0: as they come).
    std::chrono::milliseconds deliveryInterval{0};
  };

  // Builds the port stack, the engine and the services the options ask
  // for. Throws std::runtime_error naming what failed (the port trace, the
  // MQTT credentials or CA file) before anything has started.
  PanelRuntime(const Options& options, Front front, std::ostream& diagnostics,
               const EngineSettings& engine = EngineSettingsFromEnvironment());
  ~PanelRuntime();
  PanelRuntime(const PanelRuntime&) = delete;
  PanelRuntime& operator=(const PanelRuntime&) = delete;

  // Another service, started and stopped with the others (tests).
  void addService(std::unique_ptr<Service> service);

  // Start-up, the saved state, then every service. False when start-up
  // failed (reported) or a service could not start (said); the caller
  // returns status() then.
  bool start();
  // The one shutdown order; ends with the front's exit(status). Later calls
  // while it runs do nothing.
  void shutdown(int status);
  // 0 while nothing failed; 1 after a fatal error, 2 when a service could
  // not start.
  int status() const { return status_; }

  PanelAccess& panel() { return *access_; }
  // The mount profile the axes move by; null without one.
  const MountProfile* profile() const { return options_.mount ? &*options_.mount : nullptr; }
  // The panel has closed: its port is closed and no command runs any more.
  bool panelClosed() const { return access_->closed(); }
  Engine& engine() { return *engine_; }
  const Clock& clock() const { return clock_; }
  // Set once start-up has run. Lives on the engine thread: read it only
  // while the engine is idle.
  const StateKeeper* stateKeeper() const { return keeper_.get(); }

 private:
  void heard(const PanelChange& change);
  void fatalShutdown();
  void deliverChanges();

  Front front_;
  std::ostream& diagnostics_;
  const Options options_;  // The services read theirs from here.
  SystemClock clock_;
  std::unique_ptr<PortStack> port_;
  std::unique_ptr<Engine> engine_;
  // Made and used on the engine thread; goes before the engine (and the
  // controller it keeps), once the engine thread has ended.
  std::unique_ptr<StateKeeper> keeper_;
  std::unique_ptr<EngineAccess> access_;
  std::vector<std::unique_ptr<Service>> services_;
  std::unique_ptr<QSocketNotifier> changesReady_;
  QTimer nextDelivery_;
  std::chrono::steady_clock::time_point lastDelivery_{};
  QTimer afterFatal_;  // The next turn of the loop after a fatal error.
  std::optional<ProgramError> fatal_;
  int status_ = 0;
  bool started_ = false, shuttingDown_ = false;
};
