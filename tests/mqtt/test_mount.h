#pragma once
// One mount in the test process: the fake panel and its MQTT client, started
// from command-line options, with the client's log lines kept.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mqtt/mqtt_client.h"
#include "mqtt/mqtt_settings.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/fake_panel.h"

struct Mount {
  explicit Mount(std::vector<std::string> arguments) {
    std::optional<MqttSettings> settings;
    std::string error;
    if (!TakeMqttOptions(arguments, settings, error) || !settings) throw std::runtime_error(error);
    topics = std::make_unique<MqttTopics>(settings->id);
    client =
        MqttClient::Create(panel, *settings, error, [this](const std::string& line) { log.push_back(line); });
    if (!client) throw std::runtime_error(error);
    client->start();
  }
  std::string element(const std::string& name) const { return topics->element(name); }

  FakePanel panel;
  std::vector<std::string> log;
  std::unique_ptr<MqttTopics> topics;
  std::unique_ptr<MqttClient> client;
};

// The mount's last status, as `watcher` saw it, is "online".
inline bool Online(const BrokerWatcher& watcher, const Mount& mount) {
  const auto status = watcher.last(mount.topics->status());
  return status && status->payload == "online";
}
