// The batch-script reader on any bytes: it either reads the script or names
// the line it cannot understand; it never crashes.
#include <cstdint>
#include <sstream>
#include <string>

#include "batch/report.h"
#include "batch/script.h"
#include "batch/virtual_time.h"
#include "core/form1.h"
#include "port/simulated_port.h"
#include "sound/recording_sound_player.h"

namespace {
struct Fixture : WindowHost {
  void closeWindow() override {}
  VirtualTime time{LocalDateTime{}};
  SimulatedPort port;
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer player1{time, "MMCWAVE", sounds}, player2{time, "MMCWAVE_2", sounds};
  Form1 form{Platform{port, player1, player2, time, time, *this}};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    for (const ScriptLine& line : ParseScript(in, fixture.form)) {
      (void)Quoted(line.text);
      if (line.command == ScriptLine::Command::Show) (void)ShowLine(*fixture.form.find(line.name));
      if (line.command == ScriptLine::Command::State) (void)StateLine(fixture.form, line.name);
    }
  } catch (const ScriptError& e) {
    if (e.line() < 1) __builtin_trap();
  }
  return 0;
}
