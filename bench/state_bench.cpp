// The cost of keeping the panel's state: state_bench [FOLDER] prints the time
// of one durable save (write, sync, rename, folder sync) as p50/p99 over 300
// saves in FOLDER (default: the current folder, so the syncs reach a real
// disk), and the number of writes the keeper makes during a virtual hour of
// automation (goal: the low hundreds, not one per tick).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "persist/durable_file.h"
#include "persist/state_format.h"
#include "persist/state_keeper.h"

namespace {

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

void SaveCost(const std::string& folder) {
  const std::string file = folder + "/state-bench.json";
  HeadlessRig rig;
  rig.start();
  SavedEntry entry{rig.controller.keptState(), false, "2005-01-12T12:00:00.000"};
  std::vector<double> ms;
  for (int i = 0; i < 300; ++i) {
    entry.state.vertical.position = i;
    const std::string text = StateFileText({{"sim", entry}});
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!WriteDurably(file, text, error)) {
      std::printf("state save: failed: %s\n", error.c_str());
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  ::unlink(file.c_str());
  std::printf(
      "state save (write, fsync, rename, folder fsync) in %s: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      folder.c_str(), Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
}

void AutomationWrites(const std::string& folder) {
  const std::string file = folder + "/state-bench-automation.json";
  HeadlessRig rig;
  StateKeeper keeper(rig.controller, rig.time, {file, "sim", true},
                     [](const std::string& m) { std::printf("state keeper: %s\n", m.c_str()); });
  rig.start();
  keeper.restore();
  rig.type("txt_CYCLE", "32767");
  rig.click("cmd_AUTO");
  rig.run(std::int64_t{3600} * 1000);
  const std::string passes = rig.state("cycle");
  rig.access.close();
  ::unlink(file.c_str());
  ::unlink((file + ".lock").c_str());
  std::printf(
      "state writes during an hour of automation (default targets, %s passes): %ld (goal: low hundreds; "
      "72000 step ticks)\n",
      passes.c_str(), keeper.writes());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  SaveCost(folder);
  AutomationWrites(folder);
  return 0;
}
