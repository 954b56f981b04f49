// The serial backend's write latency through the simulated Uno: from the
// write() call to its acknowledgement, i.e. from the step tick to the moment
// the controller knows the coils are set. Prints figures, asserts nothing.
//   serial_latency [WRITES]    (default 1000, one every 5 ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "firmware/sim/simulated_board.h"
#include "io/serial/serial_port.h"

int main(int argc, char** argv) {
  using namespace std::chrono;
  const int writes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  constexpr auto kSpacing = milliseconds(5);  // The board idles between writes, as between ticks.

  SimulatedBoard board(seconds(60 + writes / 100));
  if (board.pty().empty()) {
    std::cerr << "serial_latency: the simulated board did not start\n" << board.output();
    return 1;
  }
  SerialTimings timings;
  timings.bootWait = seconds(20);
  timings.ackDeadline = seconds(5);
  SerialPort port(board.pty(), std::cerr, timings);
  if (!port.open()) return 1;

  // The horizontal motor's four coils in turn, the vertical one's held.
  constexpr std::uint8_t kCoils[] = {0x41, 0x42, 0x44, 0x48};
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(writes));
  auto next = steady_clock::now();
  for (int i = 0; i < writes; ++i) {
    std::this_thread::sleep_until(next);
    next += kSpacing;
    const auto start = steady_clock::now();
    if (!port.write(kCoils[i % 4])) return 1;
    latencies.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
  }
  port.close();

  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) {
    return latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
  };
  std::printf(
      "serial write latency through the simulated Uno, write() to acknowledgement, %d writes: p50 %.2f ms "
      "(goal: well under the 50 ms step tick)\n",
      writes, percentile(0.50));
  std::printf(
      "serial write latency through the simulated Uno, write() to acknowledgement, %d writes: p99 %.2f ms "
      "(goal: under the 200 ms acknowledgement deadline)\n",
      writes, percentile(0.99));
  return 0;
}
