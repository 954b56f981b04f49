// The write latency of the simulated port (--port sim) as the panel sees it:
// from the step tick falling due to the last write of that tick returning
// (acknowledged), through the controller and the same port stack the batch
// mode and the window build. Both motors move, so each tick writes twice.
// Prints figures, asserts nothing.
//   tick_write_latency [TICKS]    (default 20000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "control/headless_rig.h"
#include "io/port_stack.h"
#include "io/system_calls.h"
#include "io/virtual_time.h"

namespace {

using WallClock = std::chrono::steady_clock;

// Between the panel's record and the port stack: notes when each write
// returned, accepted.
class AckProbe : public PortOutput {
 public:
  explicit AckProbe(PortOutput& inner) : inner_(inner) {}
  bool open() override { return inner_.open(); }
  void close() override { inner_.close(); }
  bool write(std::uint8_t lines) override {
    const bool accepted = inner_.write(lines);
    if (accepted) {
      lastAck = WallClock::now();
      ++acks;
    }
    return accepted;
  }

  WallClock::time_point lastAck{};
  long acks = 0;

 private:
  PortOutput& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  const long ticks = argc > 1 ? std::max(100L, std::atol(argv[1])) : 20000;
  constexpr std::int64_t kTickMs = 50;

  VirtualTime time(HeadlessRig::kDefaultStart);
  std::string error;
  auto stack = PortStack::Make({PortChoice{}, "", false}, time, RealSystemCalls(), std::cerr, error);
  if (!stack) {
    std::cerr << "tick_write_latency: " << error << '\n';
    return 1;
  }
  AckProbe probe(stack->output());
  HeadlessRig rig(time, probe);
  rig.start();
  // Both axes far off, so that every tick of the run steps both motors.
  const std::string far = std::to_string(std::min(30000L, ticks + 100));
  rig.type("txt_command_h", far);
  rig.click("cmd_H");
  rig.type("txt_command_v", far);
  rig.click("cmd_V");

  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(ticks));
  long writes = 0;
  for (long i = 0; i < ticks; ++i) {
    // The next step tick falls due now: the virtual clock runs it at once.
    const std::int64_t due = (time.now() / kTickMs + 1) * kTickMs;
    const long before = probe.acks;
    const auto start = WallClock::now();
    time.runUntil(due);
    if (probe.acks == before) continue;  // A tick without a write (none while both move).
    writes += probe.acks - before;
    latencies.push_back(std::chrono::duration<double, std::micro>(probe.lastAck - start).count());
    if (i % 1000 == 999) rig.port.takeCalls();  // Keep the record small, outside the timed part.
  }
  if (latencies.empty()) {
    std::cerr << "tick_write_latency: no tick wrote to the port\n";
    return 1;
  }

  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) {
    return latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
  };
  for (const auto& [name, p] : {std::pair{"p50", 0.50}, std::pair{"p99", 0.99}})
    std::printf(
        "sim write latency, step tick to the tick's last acknowledged write (%zu ticks, %ld writes): %s "
        "%.2f us (goal: well under the 50 ms step tick)\n",
        latencies.size(), writes, name, percentile(p));
  return 0;
}
