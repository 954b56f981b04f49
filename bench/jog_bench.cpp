// How soon a jog stops on the real engine thread: from the release (a jog
// with speed 0) to the last motor step written, and from the last renewal of
// a lease nobody renews again (a lost link) to the last step.
//   jog_bench [PROFILE.toml [SPEED]]   (SPEED in degrees a second; default the top speed)
// prints two lines, each the median and the worst of several jogs, under the
// profile given (the classic panel without one). The times are those the
// owner thread receives the steps at, so they include the up-to-50 ms delivery
// of the engine's batches. Under a profile the axis ramps down at the
// profile's acceleration: top speed / acceleration of it is the ramp's own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/simulated_port.h"
#include "io/system_clock.h"
#include "profile/profile_reader.h"

namespace {

using Steady = std::chrono::steady_clock;

// Delivers the engine's changes for `span`, noting when the last port write
// arrived (the engine's own time of it, on the same steady clock).
void Pump(EngineAccess& access, Steady::duration span) {
  const auto until = Steady::now() + span;
  while (Steady::now() < until) {
    access.deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<MountProfile> profile;
  const double asked = argc > 2 ? std::atof(argv[2]) : 1e4;  // Cut to the top speed.
  if (argc > 1) {
    std::string error;
    profile = ReadMountProfile(argv[1], error);
    if (!profile) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  }
  SystemClock clock;
  SimulatedPort port;
  std::ostringstream diagnostics;
  EngineSettings settings;
  settings.profile = profile ? &*profile : nullptr;
  Engine engine(port, clock, settings, diagnostics);
  EngineAccess access(engine, nullptr, nullptr);
  if (!access.start()) return 1;
  // A step changes the vertical motor's lines (the classic panel writes the
  // same lines again every tick while the coils are on).
  Steady::time_point lastWrite{};
  int lastLines = -1;
  access.subscribe([&](const PanelChange& change) {
    if (change.kind != PanelChange::Kind::PortWrite || (change.lines >> 4) == lastLines) return;
    lastLines = change.lines >> 4;
    lastWrite = Steady::now();
  });
  std::vector<double> fromRelease, fromLostLink;
  for (int round = 0; round < 8; ++round) {
    const bool release = round % 2 == 0;
    const double speed = (round / 2 % 2 == 0 ? 1 : -1) * asked;
    JogResult result;
    Steady::time_point ended;
    for (int renewal = 0; renewal < 5; ++renewal) {  // A second of holding.
      ended = Steady::now();
      access.jog({"vertical", speed, "bench", Jogging::kMaxLease}, result);
      Pump(access, std::chrono::milliseconds(200));
    }
    if (release) {
      ended = Steady::now();
      access.jog({"vertical", 0, "bench", Jogging::kMaxLease}, result);
    }
    Pump(access, std::chrono::milliseconds(1500));  // Long after any stop.
    (release ? fromRelease : fromLostLink)
        .push_back(std::chrono::duration<double, std::milli>(lastWrite - ended).count());
  }
  engine.stop();
  const std::string what = !profile   ? "classic panel"
                           : argc > 2 ? profile->name + ", " + argv[2] + " degrees a second"
                                      : profile->name + ", top speed";
  std::printf("jog stop (%s): release to last step median %.0f ms, worst %.0f ms (goal under 100)\n",
              what.c_str(), Median(fromRelease), *std::max_element(fromRelease.begin(), fromRelease.end()));
  std::printf("jog stop (%s): last renewal to last step median %.0f ms, worst %.0f ms (goal under 600)\n",
              what.c_str(), Median(fromLostLink),
              *std::max_element(fromLostLink.begin(), fromLostLink.end()));
  return 0;
}
