// Motor steps under a mount profile on the real engine thread: each step's
// lateness (when its byte was written against its planned time) at a step
// rate per axis, both axes moving, and the process's CPU while they move.
//   motion_bench RATE SECONDS [fifo|normal]
// prints one line: p50, p99 and max lateness in µs, step times (a time at
// which one or both axes step), and CPU %. With
// MOTION_BENCH_DUMP set, every step time later than 300 µs is listed on
// standard error (its index and lateness), to tell one long hold-up from many.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "control/coil_output.h"
#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/simulated_port.h"
#include "io/system_clock.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<float> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: motion_bench RATE SECONDS [fifo|normal]\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const double seconds = std::atof(argv[2]);
  const bool fifo = argc > 3 && std::strcmp(argv[3], "fifo") == 0;
  // Both axes at `rate` steps a second after a short ramp, far enough to
  // move for `seconds`.
  MountProfile profile = ClassicProfile();
  profile.name = "bench";
  for (AxisProfile* axis : {&profile.horizontal, &profile.vertical}) {
    axis->minimum.reset();
    axis->maximum.reset();
    axis->maxSpeed = axis->degreesOf(rate);
    axis->acceleration = axis->degreesOf(rate * 20);
  }
  const int steps = std::min(30000, int(rate * seconds));
  SystemClock clock;
  SimulatedPort port;
  std::ostringstream diagnostics;
  EngineSettings settings;
  settings.tryRealtime = fifo;
  settings.profile = &profile;
  settings.latenessRecord = std::size_t(steps) * 2 / 100 + 100;
  Engine engine(port, clock, settings, diagnostics);
  EngineAccess access(engine, nullptr, nullptr);
  if (!access.start()) return 1;
  const double cpuBefore = CpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  // One pan-and-tilt move, as a target press makes it: both axes set off
  // together, so their steps share wake-ups.
  access.type("txt_HA", std::to_string(steps));
  access.type("txt_VA", std::to_string(steps));
  access.click("cmd_A");
  const std::string target = std::to_string(steps);
  for (int round = 0; round < 100000; ++round) {
    access.deliver();
    if (access.state("position_actual_H")->value == target &&
        access.state("position_actual_V")->value == target)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = CpuSeconds() - cpuBefore;
  engine.stop();
  const std::vector<float>& late = engine.stepLateness();
  if (std::getenv("MOTION_BENCH_DUMP") != nullptr)
    for (std::size_t i = 0; i < late.size(); ++i)
      if (late[i] > 300) std::fprintf(stderr, "%zu %.0f\n", i, double(late[i]));
  std::printf(
      "%s, %.0f steps/s per axis, both axes: step lateness p50 %.0f us, p99 %.0f us, max %.0f us (%zu "
      "step times, %.0f a second); CPU %.1f %% of a core\n",
      engine.realtime().policy.c_str(), rate, Percentile(late, 0.5), Percentile(late, 0.99),
      late.empty() ? 0.0 : double(*std::max_element(late.begin(), late.end())), late.size(),
      double(late.size()) / wall, 100 * cpu / wall);
  return 0;
}
