// The fastest the 28BYJ-48 profile can drive the simulated motor through a
// whole turn without losing a step: a 360-degree pan on the profile's own
// ramp, at rising top speeds, on the virtual clock (deterministic).
//   pull_out_bench PROFILE.toml
#include <cstdio>
#include <string>

#include "control/headless_rig.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"
#include "mount/stepper_model.h"
#include "profile/profile_reader.h"

namespace {

// Steps missed by a full turn at `speed` degrees a second.
int MissedInOneTurn(MountProfile profile, double speed) {
  profile.horizontal.minimum.reset();
  profile.horizontal.maximum.reset();
  profile.horizontal.maxSpeed = speed;
  profile.linkedMoves = false;
  VirtualTime time(HeadlessRig::kDefaultStart);
  SimulatedPort port;
  MountModel mount(profile);
  struct Watching : PortOutput {
    PortOutput& inner;
    MountModel& mount;
    const Clock& clock;
    Watching(PortOutput& i, MountModel& m, const Clock& c) : inner(i), mount(m), clock(c) {}
    bool open() override { return inner.open(); }
    void close() override { inner.close(); }
    bool write(std::uint8_t lines) override {
      mount.apply(clock.sinceStart(), lines);
      return inner.write(lines);
    }
  } watching(port, mount, time);
  HeadlessRig rig(time, watching, &profile);
  rig.start();
  const int turn = int(profile.horizontal.stepsPerRevolution());
  rig.type("txt_command_h", std::to_string(turn));
  rig.click("cmd_H");
  rig.run(120000);
  return mount.missedSteps();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pull_out_bench PROFILE.toml\n");
    return 2;
  }
  std::string error;
  const auto profile = ReadMountProfile(argv[1], error);
  if (!profile) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  double fastest = 0;
  for (int speed = 5; speed <= 400; speed += 5) {
    if (MissedInOneTurn(*profile, speed) > 0) break;
    fastest = speed;
  }
  const AxisProfile& pan = profile->horizontal;
  std::printf(
      "%s, simulated: a 360-degree pan misses no step up to %.0f deg/s (%.0f steps/s of its drive mode); "
      "the profile runs at %.0f deg/s\n",
      profile->name.c_str(), fastest, pan.stepsOf(fastest), pan.maxSpeed);
  return 0;
}
