// The batch-script reader on any bytes: it either reads the script or names
// the line it cannot understand; it never crashes.
#include <cstdint>
#include <sstream>
#include <string>

#include "batch/report.h"
#include "batch/script.h"
#include "control/headless_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeadlessRig fixture;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    for (const ScriptLine& line : ParseScript(in, fixture.access)) {
      (void)Quoted(line.text);
      if (line.command == ScriptLine::Command::Show) (void)ShowLine(*fixture.access.show(line.name));
      if (line.command == ScriptLine::Command::State) (void)StateLine(line.name, *fixture.access.state(line.name));
    }
  } catch (const ScriptError& e) {
    if (e.line() < 1) __builtin_trap();
  }
  return 0;
}
