#include "mqtt/mqtt_client.h"

#include "io/files/careful_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "control/motion_json.h"
#include "mqtt/broker_connection.h"
#include "mqtt/discovery.h"
#include "mqtt/mosquitto_library.h"
#include "mqtt/mqtt_commands.h"
#include "mqtt/payloads.h"

namespace {

// At most one update per element per this window reaches the broker.
constexpr std::chrono::milliseconds kCoalesceWindow{100};
// How long the clean stop and the fatal-error report wait for the broker.
constexpr std::chrono::seconds kFinishLimit{2};

MqttClient::Log OrStandardError(MqttClient::Log log) {
  if (log) return log;
  return [](const std::string& line) { std::cerr << "stepper-panel: " << line << '\n'; };
}

}  // namespace

std::unique_ptr<MqttClient> MqttClient::Create(PanelAccess& panel, const MqttSettings& settings,
                                               std::string& error, Log log) {
  if (LoadMosquitto(error) == nullptr) return nullptr;
  std::optional<MqttCredentials> credentials;
  if (!settings.credentialsFile.empty()) {
    credentials = ReadMqttCredentials(settings.credentialsFile, error);
    if (!credentials) return nullptr;
  }
  if (!settings.caFile.empty()) {
    // The TLS library opens it again by name; this refuses what it must not
    // be given: a link, a FIFO it would wait on, a file that cannot be read.
    const OpenedFile ca = OpenRegularFile(settings.caFile, "the --mqtt-ca file");
    if (ca.outcome != OpenedFile::Outcome::Opened) {
      error = ca.error;
      return nullptr;
    }
  }
  return std::make_unique<MqttClient>(panel, settings, std::move(credentials), std::move(log));
}

MqttClient::MqttClient(PanelAccess& panel, const MqttSettings& settings,
                       std::optional<MqttCredentials> credentials, Log log)
    : panel_(panel), topics_(settings.id), discovery_(settings.discovery), coalescer_(kCoalesceWindow) {
  flushTimer_.setSingleShot(true);
  flushTimer_.setTimerType(Qt::PreciseTimer);  // A coarse timer may fire early and find nothing due.
  QObject::connect(&flushTimer_, &QTimer::timeout, [this] { publishDue(); });
  // The motion status is read once the changes of this turn of the event
  // loop are all in (a front-end may update its status after its changes).
  motionTimer_.setSingleShot(true);
  motionTimer_.setInterval(0);
  QObject::connect(&motionTimer_, &QTimer::timeout, [this] { offerMotion(); });
  BrokerConnection::Events events;
  events.connected = [this] { connected(); };
  events.message = [this](const MqttMessage& message) { received(message); };
  // Jogs asked for over MQTT end with the link, not only with their lease.
  events.lost = [this] { panel_.endJogsOf(std::string(kMqttJogger)); };
  connection_ = std::make_unique<BrokerConnection>(settings, std::move(credentials),
                                                   MqttMessage{topics_.status(), "offline", true},
                                                   std::move(events), OrStandardError(std::move(log)));
  subscription_ = panel_.subscribe([this](const PanelChange& change) { changed(change); });
}

MqttClient::~MqttClient() {
  stop();
  panel_.unsubscribe(subscription_);
}

void MqttClient::start() { connection_->start(); }

void MqttClient::stop() {
  if (finished_) return;
  finish({{topics_.status(), "offline", true}});
}

void MqttClient::finish(std::vector<MqttMessage> lastWords) {
  finished_ = true;
  flushTimer_.stop();
  motionTimer_.stop();
  // The final values first: whatever the window still held.
  offerMotion();
  std::vector<MqttMessage> words;
  for (auto& [topic, json] : coalescer_.due(UpdateCoalescer::Clock::now() + kCoalesceWindow))
    words.push_back({topic, std::move(json), true});
  for (auto& word : lastWords) words.push_back(std::move(word));
  connection_->finish(words, kFinishLimit);
}

void MqttClient::changed(const PanelChange& change) {
  if (finished_) return;
  if (change.kind == PanelChange::Kind::Fatal) {
    // The program ends after this: report the error and go offline now.
    finish({{topics_.error(), FatalJson(change.errorNumber, change.errorMessage), false},
            {topics_.status(), "offline", true}});
    return;
  }
  if (change.kind == PanelChange::Kind::Moved) {
    // An event, not a state: not retained, never held back.
    connection_->publish({topics_.moved(), ArrivalJson(change.moved), false});
  } else if (change.kind == PanelChange::Kind::Element) {
    offerRetained(topics_.element(change.element.name), ElementJson(change.element));
  } else {
    return;  // Port writes and cues are not published.
  }
  if (!motionTimer_.isActive()) motionTimer_.start();
}

void MqttClient::offerMotion() {
  if (connection_->isConnected()) offerRetained(topics_.motion(), MotionStatusJson(panel_.motionStatus()));
}

void MqttClient::offerRetained(const std::string& topic, const std::string& json) {
  if (coalescer_.offer(topic, json, UpdateCoalescer::Clock::now())) {
    publishRetained(topic, json);
  } else {
    scheduleFlush();
  }
}

void MqttClient::publishRetained(const std::string& topic, const std::string& json) {
  // Not connected: dropped; the reconnect republishes every element and the status.
  connection_->publish({topic, json, true});
}

void MqttClient::scheduleFlush() {
  const auto next = coalescer_.nextDue();
  if (!next) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - UpdateCoalescer::Clock::now());
  flushTimer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void MqttClient::publishDue() {
  for (const auto& [topic, json] : coalescer_.due(UpdateCoalescer::Clock::now()))
    publishRetained(topic, json);
  scheduleFlush();
}

void MqttClient::connected() {
  for (const std::string& filter : CommandFilters(topics_)) connection_->subscribe(filter);
  // A command left retained on the broker would otherwise come back at every
  // (re)connect. Subscribed first, so that one still there reaches us and is
  // answered and cleared on its own topic (set/ topics not known here
  // included); then our own command topics are cleared outright. The broker
  // sends us these empty messages back, and empty payloads are ignored.
  for (const std::string& topic : CommandTopics(topics_)) connection_->publish({topic, "", true});
  connection_->publish({topics_.status(), "online", true});
  const MotionStatus motion = panel_.motionStatus();
  if (discovery_)
    for (const DiscoveryMessage& config : DiscoveryConfigs(topics_, motion))
      connection_->publish({config.topic, config.payload, true});
  // The broker may have lost its retained messages (a restart without
  // persistence): publish every element's current state and the motion
  // status anew.
  const auto now = UpdateCoalescer::Clock::now();
  std::vector<std::pair<std::string, std::string>> retained;
  for (const ElementView& element : panel_.panel())
    retained.emplace_back(topics_.element(element.name), ElementJson(element));
  retained.emplace_back(topics_.motion(), MotionStatusJson(motion));
  for (const auto& [topic, json] : retained) {
    coalescer_.markSent(topic, json, now);
    publishRetained(topic, json);
  }
}

void MqttClient::received(const MqttMessage& message) {
  if (finished_) return;
  for (const MqttMessage& answer : RunCommand(panel_, topics_, message)) connection_->publish(answer);
}
