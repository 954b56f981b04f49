#pragma once
// The MQTT front-end of one mount: it publishes the panel's elements, the
// motion status and arrivals, and its availability under stepper-panel/ID/,
// the home-automation discovery configs, and carries out the commands it
// receives, all through PanelAccess. It lives on the thread that owns the PanelAccess, driven by
// that thread's Qt event loop, and never waits for the network there (see
// BrokerConnection), so the step tick keeps its time.
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/panel_access.h"
#include "mqtt/mqtt_message.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/mqtt_topics.h"
#include "mqtt/update_coalescer.h"

class BrokerConnection;

class MqttClient {
 public:
  // One line for standard error (connection lost, back, refused).
  using Log = std::function<void(const std::string&)>;

  // Reads the credentials file and checks the CA file before anything
  // connects; null with `error` set when one of them is unusable.
  static std::unique_ptr<MqttClient> Create(PanelAccess& panel, const MqttSettings& settings,
                                            std::string& error, Log log = {});

  MqttClient(PanelAccess& panel, const MqttSettings& settings, std::optional<MqttCredentials> credentials,
             Log log = {});
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Connects in the background; the panel runs whether or not the broker is there.
  void start();
  // The clean stop: sends the latest held values and "offline", then
  // disconnects. Waits at most two seconds for the broker; for program end.
  void stop();

  const MqttTopics& topics() const { return topics_; }

 private:
  void changed(const PanelChange& change);
  void connected();
  void received(const MqttMessage& message);
  void publishDue();
  void scheduleFlush();
  // A retained topic's new value, sent at once or held back (coalesced).
  void offerRetained(const std::string& topic, const std::string& json);
  void publishRetained(const std::string& topic, const std::string& json);
  void offerMotion();
  void finish(std::vector<MqttMessage> lastWords);

  PanelAccess& panel_;
  MqttTopics topics_;
  bool discovery_;
  UpdateCoalescer coalescer_;  // By topic: the elements and the motion status.
  QTimer flushTimer_, motionTimer_;
  std::unique_ptr<BrokerConnection> connection_;
  int subscription_ = -1;
  bool finished_ = false;
};
