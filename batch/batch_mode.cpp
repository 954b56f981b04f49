#include "batch/batch_mode.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "batch/report.h"
#include "batch/script.h"
#include "batch/virtual_time.h"
#include "core/form1.h"
#include "mount/stepper_model.h"
#include "port/port_stack.h"
#include "sound/recording_sound_player.h"

namespace {

class HeadlessWindow : public WindowHost {
 public:
  void closeWindow() override {}
};

// Everything one batch run needs, wired together.
class BatchRun {
 public:
  BatchRun(PortStack& port, VirtualTime& time, std::ostream& out)
      : out_(out),
        time_(time),
        port_(port),
        player1_(time_, "MMCWAVE", sounds_),
        player2_(time_, "MMCWAVE_2", sounds_),
        form_(Platform{port_.library(), player1_, player2_, time_, time_, window_}) {
    time_.attach(form_);
    port_.listen([this](std::chrono::microseconds, std::uint8_t lines) { mount_.apply(lines); });
  }

  Form1& form() { return form_; }

  void run(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) execute(line);
  }

  void printPortCalls() {
    for (const PortCall& call : port_.recording()->takeCalls()) out_ << PortLine(call) << '\n';
  }

  void printSounds() {
    for (const SoundCommand& command : sounds_) {
      const std::string line = SoundLine(command);
      if (!line.empty()) out_ << line << '\n';
    }
    sounds_.clear();
  }

 private:
  void perform(ScriptLine::Command action, const ScriptLine& line) {
    Element& element = *form_.find(line.name);
    if (action == ScriptLine::Command::Click) {
      form_.click(element);
    } else {
      element.setText(line.text);
    }
  }

  void execute(const ScriptLine& line) {
    using Command = ScriptLine::Command;
    switch (line.command) {
      case Command::Click:
      case Command::Type: perform(line.command, line); break;
      case Command::Wait: time_.runUntil(time_.now() + line.ms); break;
      case Command::At: time_.schedule(line.ms, [this, &line] { perform(line.action, line); }); break;
      case Command::Show: out_ << ShowLine(*form_.find(line.name)) << '\n'; break;
      case Command::State: out_ << StateLine(form_, line.name) << '\n'; break;
      case Command::Port: printPortCalls(); break;
      case Command::Sounds: printSounds(); break;
      case Command::Time: out_ << "time " << time_.now() << '\n'; break;
      case Command::Mount: out_ << MountLine(mount_) << '\n'; break;
    }
  }

  std::ostream& out_;
  VirtualTime& time_;
  PortStack& port_;
  std::vector<SoundCommand> sounds_;
  RecordingSoundPlayer player1_;
  RecordingSoundPlayer player2_;
  HeadlessWindow window_;
  Form1 form_;
  MountModel mount_;
};

}  // namespace

int RunBatch(const BatchOptions& options, std::istream& standardInput, std::ostream& out, std::ostream& err) {
  VirtualTime time(options.startTime);
  std::string error;
  PortStack::Settings settings{options.port, options.tracePath, /*record=*/true,
                               /*flushTraceEachWrite=*/false};
  auto port = PortStack::Make(settings, time, RealSystemCalls(), err, error);
  if (!port) {
    err << "stepper-panel: " << error << '\n';
    return 2;
  }
  BatchRun run(*port, time, out);
  try {
    // Start-up runs at virtual time 0, before the script's first line.
    run.form().Form_Load();

    std::vector<ScriptLine> script;
    try {
      if (options.scriptPath == "-") {
        script = ParseScript(standardInput, run.form());
      } else {
        std::ifstream file(options.scriptPath);
        if (!file) {
          err << "stepper-panel: cannot read the script " << options.scriptPath << ": "
              << std::strerror(errno) << '\n';
          return 2;
        }
        script = ParseScript(file, run.form());
      }
    } catch (const ScriptError& e) {
      err << "script error " << e.line() << ": " << e.what() << '\n';
      return 2;
    }

    run.run(script);
    run.form().UnloadWindow();  // The end of the script closes the window.
    return 0;
  } catch (const ProgramError& e) {
    run.printPortCalls();
    run.printSounds();
    out << "error " << e.number() << ' ' << Quoted(e.message()) << '\n';
    return 1;
  }
}
