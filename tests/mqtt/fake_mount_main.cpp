// mqtt_fake_mount: a test fixture program, the MQTT client serving the fake
// panel (tests/mqtt/fake_panel.h) in a process of its own, for the tests that
// need a process (SIGKILL and the will, several mounts on one broker).
//
//   mqtt_fake_mount --mqtt URL [--mqtt-id ID] [other MQTT options] [--fail-after-writes N]
//
// SIGTERM or SIGINT stops it cleanly (exit 0); a Fatal change ends it with 1.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <iostream>

#include "mqtt/mqtt_client.h"
#include "mqtt/mqtt_settings.h"
#include "tests/mqtt/fake_panel.h"

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::optional<MqttSettings> settings;
  std::string error;
  if (!TakeMqttOptions(arguments, settings, error) || !settings) {
    std::cerr << "mqtt_fake_mount: " << (error.empty() ? "--mqtt URL is required" : error) << '\n';
    return 2;
  }
  FakePanel panel;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--fail-after-writes" && i + 1 < arguments.size()) {
      panel.failAfterWrites = std::stoi(arguments[++i]);
    } else {
      std::cerr << "mqtt_fake_mount: unknown argument \"" << arguments[i] << "\"\n";
      return 2;
    }
  }
  auto client = MqttClient::Create(panel, *settings, error);
  if (!client) {
    std::cerr << "mqtt_fake_mount: " << error << '\n';
    return 2;
  }
  // Signals reach the event loop through a pipe: a handler may only write.
  if (pipe(stopPipe) != 0) return 2;
  QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  panel.onFatal = [] { QCoreApplication::exit(1); };

  client->start();
  const int status = QCoreApplication::exec();
  client->stop();
  return status;
}
