// Benchmarks of the MQTT front-end through a real mosquitto broker on
// loopback, with the test fixture panel (tests/mqtt/fake_panel.h) standing in
// for the controller: one line per figure, each with its goal.
//   mqtt_bench [SECONDS]   (the length of each timed move, default 10)
// Figures:
//   - messages per second one mount publishes during a move;
//   - command-to-port-write latency through the broker, p50 and p99
//     (click Image_STOP published by another client until the panel writes
//     the port; Stop writes at once, not on the next step tick);
//   - step-tick p99 deviation from 50 ms with MQTT on, against off.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mqtt/mqtt_client.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/fake_panel.h"
#include "tests/mqtt/test_broker.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(std::min(values.size() - 1.0, std::floor(p * values.size())))];
}

std::unique_ptr<MqttClient> StartClient(FakePanel& panel, const TestBroker& broker) {
  MqttSettings settings;
  settings.host = "127.0.0.1";
  settings.port = broker.port();
  settings.id = "bench";
  auto client = std::make_unique<MqttClient>(panel, settings, std::nullopt, [](const std::string&) {});
  client->start();
  return client;
}

// |period - 50 ms| of every step tick while the panel moves for `seconds`.
std::vector<double> TickDeviations(FakePanel& panel, double seconds) {
  std::vector<double> deviations;
  Clock::time_point last{};
  panel.onTick = [&] {
    const auto now = Clock::now();
    if (last != Clock::time_point{})
      deviations.push_back(std::abs(std::chrono::duration<double, std::milli>(now - last).count() - 50.0));
    last = now;
  };
  panel.type("txt_command_v", "30000");
  panel.click("cmd_V");
  RunEventsFor(seconds);
  panel.click("Image_STOP");
  panel.onTick = nullptr;
  return deviations;
}

// Publishes click Image_STOP 200 times; milliseconds from each publish to
// the panel's port write.
std::vector<double> CommandLatencies(FakePanel& panel, BrokerWatcher& watcher, const MqttTopics& topics) {
  std::vector<double> latencies;
  Clock::time_point sent{};
  bool waiting = false;
  const int subscription = panel.subscribe([&](const PanelChange& change) {
    if (change.kind != PanelChange::Kind::PortWrite || !waiting) return;
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    waiting = false;
  });
  for (int i = 0; i < 200; ++i) {
    waiting = true;
    sent = Clock::now();
    watcher.publish(topics.click(), "Image_STOP");
    watcher.waitFor([&] { return !waiting; }, 5);
    RunEventsFor(0.01);
  }
  panel.unsubscribe(subscription);
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  TestBroker broker;

  // The step tick without MQTT.
  std::vector<double> off;
  {
    FakePanel panel;
    off = TickDeviations(panel, seconds);
  }

  FakePanel panel;
  auto client = StartClient(panel, broker);
  BrokerWatcher watcher(broker.port(), "stepper-panel/bench/#");
  if (!watcher.waitFor([&] { return watcher.last(client->topics().status()).has_value(); })) {
    std::fprintf(stderr, "mqtt_bench: the mount did not come online\n");
    return 1;
  }
  RunEventsFor(0.5);

  // Messages during a move, and the step tick with MQTT on.
  const std::size_t before = watcher.all().size();
  const auto moveStart = Clock::now();
  const std::vector<double> on = TickDeviations(panel, seconds);
  const double moveSeconds = std::chrono::duration<double>(Clock::now() - moveStart).count();
  RunEventsFor(0.3);
  const std::size_t messages = watcher.all().size() - before;
  std::printf(
      "MQTT messages published by one mount during a move: %.1f per second (goal: at most 10 per changing "
      "element, about 12 elements change)\n",
      static_cast<double>(messages) / moveSeconds);

  const std::vector<double> latencies = CommandLatencies(panel, watcher, client->topics());
  std::printf(
      "MQTT command to port write through the broker (loopback): p50 %.2f ms, p99 %.2f ms over %zu "
      "(goal: p99 under 50 ms, one step tick)\n",
      Percentile(latencies, 0.5), Percentile(latencies, 0.99), latencies.size());
  {
    // The same through a broker left at its default, Nagle's algorithm on.
    TestBroker nagle({.nagle = true});
    FakePanel other;
    auto otherClient = StartClient(other, nagle);
    BrokerWatcher otherWatcher(nagle.port(), otherClient->topics().status());
    otherWatcher.waitFor([&] { return otherWatcher.last(otherClient->topics().status()).has_value(); });
    const std::vector<double> slow = CommandLatencies(other, otherWatcher, otherClient->topics());
    std::printf(
        "MQTT command to port write, broker without set_tcp_nodelay: p50 %.2f ms, p99 %.2f ms over %zu "
        "(goal: none, shows why docs/mqtt.md sets it)\n",
        Percentile(slow, 0.5), Percentile(slow, 0.99), slow.size());
  }
  std::printf(
      "step tick |deviation from 50 ms| p99: %.3f ms with MQTT publishing, %.3f ms without "
      "(goal: no worse with MQTT on)\n",
      Percentile(on, 0.99), Percentile(off, 0.99));
  client->stop();
  return 0;
}
