#include "batch/batch_mode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "batch/report.h"
#include "batch/script.h"
#include "control/headless_rig.h"
#include "io/port_stack.h"
#include "model/program_error.h"
#include "mount/stepper_model.h"
#include "persist/state_keeper.h"
#include "persist/state_location.h"

namespace {

// One batch run: the rig on the chosen port, the script's lines, the report.
class BatchRun {
 public:
  BatchRun(VirtualTime& time, PortStack& port, std::ostream& out, const MountProfile* profile)
      : out_(out),
        rig_(time, port.output(), profile),
        microseconds_(rig_.controller.profile() != nullptr),
        mount_(microseconds_ ? MountModel(*profile) : MountModel()) {
    // Until the script is read, the lines are kept for the simulated
    // mount; then it follows them only if the script ever shows it.
    port.listen([this](std::chrono::microseconds time, std::uint8_t lines) {
      if (mountFollowed_)
        applyToMount(time, lines);
      else if (!mountDecided_)
        linesBeforeScript_.emplace_back(time, lines);
    });
  }

  void followMount(bool wanted) {
    mountDecided_ = true;
    mountFollowed_ = wanted;
    if (wanted)
      for (const auto& [time, lines] : linesBeforeScript_) applyToMount(time, lines);
    linesBeforeScript_.clear();
  }

  HeadlessRig& rig() { return rig_; }

  void run(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) execute(line);
  }

  void printPortCalls() {
    for (const PortCall& call : rig_.port.takeCalls()) out_ << PortLine(call, microseconds_) << '\n';
  }

  void printSounds() {
    for (const SoundCommand& command : rig_.sounds) {
      const std::string line = SoundLine(command);
      if (!line.empty()) out_ << line << '\n';
    }
    rig_.sounds.clear();
  }

 private:
  // The script was checked against the panel before it ran: names are known.
  void perform(ScriptLine::Command action, const ScriptLine& line) {
    if (action == ScriptLine::Command::Click)
      rig_.access.click(line.name);
    else
      rig_.access.type(line.name, line.text);
  }

  void execute(const ScriptLine& line) {
    using Command = ScriptLine::Command;
    VirtualTime& time = rig_.time;
    switch (line.command) {
      case Command::Click:
      case Command::Type: perform(line.command, line); break;
      case Command::Wait: time.runUntil(time.now() + line.ms); break;
      case Command::At: time.schedule(line.ms, [this, &line] { perform(line.action, line); }); break;
      case Command::Show: out_ << ShowLine(*rig_.access.show(line.name)) << '\n'; break;
      case Command::State: out_ << StateLine(line.name, *rig_.access.state(line.name)) << '\n'; break;
      case Command::Port: printPortCalls(); break;
      case Command::Sounds: printSounds(); break;
      case Command::Time: out_ << "time " << time.now() << '\n'; break;
      case Command::Mount: out_ << MountLine(mount_) << '\n'; break;
    }
  }

  // Under a profile the simulated motors follow in time, and lose steps
  // they cannot follow.
  void applyToMount(std::chrono::microseconds time, std::uint8_t lines) {
    if (microseconds_)
      mount_.apply(time, lines);
    else
      mount_.apply(lines);
  }

  std::ostream& out_;
  HeadlessRig rig_;
  bool microseconds_;  // Port lines carry microseconds under a profile.
  MountModel mount_;
  bool mountDecided_ = false, mountFollowed_ = false;
  std::vector<std::pair<std::chrono::microseconds, std::uint8_t>> linesBeforeScript_;
};

}  // namespace

int RunBatch(const BatchOptions& options, std::istream& standardInput, std::ostream& out, std::ostream& err) {
  VirtualTime time(options.startTime);
  std::string error;
  PortStack::Settings settings{options.port, options.tracePath, /*flushTraceEachWrite=*/false};
  auto port = PortStack::Make(settings, time, RealSystemCalls(), err, error);
  if (!port) {
    err << "stepper-panel: " << error << '\n';
    return 2;
  }
  BatchRun run(time, *port, out, options.mount ? &*options.mount : nullptr);
  std::unique_ptr<StateKeeper> keeper;
  try {
    // Start-up runs at virtual time 0, before the script's first line; the
    // saved state (with --state) is restored right after it.
    run.rig().start();
    keeper = StartKeeping(
        run.rig().controller, time, {options.statePath, PortStateKey(options.port), options.fresh},
        [&err](const std::string& message) { err << "stepper-panel: " << message << '\n'; });

    std::vector<ScriptLine> script;
    try {
      if (options.scriptPath == "-") {
        script = ParseScript(standardInput, run.rig().access);
      } else {
        std::ifstream file(options.scriptPath);
        if (!file) {
          err << "stepper-panel: cannot read the script " << options.scriptPath << ": "
              << std::strerror(errno) << '\n';
          return 2;
        }
        script = ParseScript(file, run.rig().access);
      }
    } catch (const ScriptError& e) {
      err << "script error " << e.line() << ": " << e.what() << '\n';
      return 2;
    }

    run.followMount(std::any_of(script.begin(), script.end(), [](const ScriptLine& line) {
      return line.command == ScriptLine::Command::Mount;
    }));
    run.run(script);
    run.rig().access.close();  // The end of the script closes the panel.
    return 0;
  } catch (const ProgramError& e) {
    run.printPortCalls();
    run.printSounds();
    out << "error " << e.number() << ' ' << Quoted(e.message()) << '\n';
    return 1;
  }
}
