#pragma once
// The test's own MQTT client: subscribes to a filter, records everything it
// receives (with the retain flag and the arrival time) on libmosquitto's
// thread, and publishes commands. waitFor() keeps the test thread's Qt event
// loop running, so an in-process mount goes on working while the test waits.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;

struct Received {
  std::string topic;
  std::string payload;
  bool retain = false;
  std::chrono::steady_clock::time_point at;
};

class BrokerWatcher {
 public:
  BrokerWatcher(int port, const std::string& filter, const std::string& user = {},
                const std::string& password = {});
  ~BrokerWatcher();
  BrokerWatcher(const BrokerWatcher&) = delete;
  BrokerWatcher& operator=(const BrokerWatcher&) = delete;

  // QoS 1; `retain` asks the broker to keep it for later subscribers.
  void publish(const std::string& topic, const std::string& payload, bool retain = false);
  std::vector<Received> all() const;
  std::vector<Received> on(const std::string& topic) const;
  std::optional<Received> last(const std::string& topic) const;
  // The "text" member of the last JSON on `topic`, or empty.
  std::string lastText(const std::string& topic) const;
  // Waits until `ready` holds, at most `seconds`, running Qt events meanwhile.
  bool waitFor(const std::function<bool()>& ready, double seconds = 20) const;

 private:
  static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message);
  mosquitto* mosq_ = nullptr;
  std::atomic<bool> subscribed_{false};
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};

// Waits until `ready` holds, at most `seconds`, running Qt events meanwhile.
bool WaitFor(const std::function<bool()>& ready, double seconds = 20);
// Runs Qt events for `seconds` (a test waiting without a condition).
void RunEventsFor(double seconds);
// The "text" member of an element's JSON.
std::string TextOf(const std::string& json);
