/*
 * A test-side MQTT client built on libmosquitto. The constructor connects to a broker on
 * localhost, subscribes to one filter and blocks until the broker acknowledges the subscription.
 * From then on, mosquitto's own network thread records every message under a mutex. Tests read
 * that record with all, on, last or lastText, publish at QoS 1, and poll with WaitFor, which turns
 * the Qt event loop between checks when an application exists so that the code under test keeps
 * running.
 */
#include "tests/mqtt/broker_watcher.h"

#include <mosquitto.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// One short turn of the Qt event loop (if there is one), else a short sleep.
void Turn() {
  // Spinning a local QEventLoop for 5 ms lets queued Qt events and timers fire in the code under
  // test; with no application there is no loop to turn, so it only sleeps.
  if (QCoreApplication::instance() != nullptr) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

void RunEventsFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) Turn();
}

// A payload that is not a JSON object, or has no string under "text", yields an empty string.
std::string TextOf(const std::string& json) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(json))
      .object()
      .value("text")
      .toString()
      .toStdString();
}

BrokerWatcher::BrokerWatcher(int port, const std::string& filter, const std::string& user,
                             const std::string& password) {
  mosquitto_lib_init();
  // Passing this as user data is how the static callbacks below find the watcher; true asks for a
  // clean session.
  mosq_ = mosquitto_new(nullptr, true, this);
  if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_message_callback_set(mosq_, &BrokerWatcher::OnMessage);
  mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
    static_cast<BrokerWatcher*>(self)->subscribed_ = true;
  });
  if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
    throw std::runtime_error("the watcher cannot connect to the test broker");
  mosquitto_subscribe(mosq_, nullptr, filter.c_str(), 1);
  // From here on, callbacks run on mosquitto's thread, which is why received_ is guarded by mutex_
  // and the constructor only polls subscribed_.
  mosquitto_loop_start(mosq_);
  // Retained messages come right after the SUBACK: wait for it so that a
  // test sees them before it acts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!subscribed_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!subscribed_) throw std::runtime_error("the watcher's subscription was not acknowledged");
}

BrokerWatcher::~BrokerWatcher() {
  mosquitto_disconnect(mosq_);
  // Disconnecting first lets the network thread end on its own; false means the call waits for it
  // rather than cancelling it.
  mosquitto_loop_stop(mosq_, false);
  mosquitto_destroy(mosq_);
}

void BrokerWatcher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* watcher = static_cast<BrokerWatcher*>(self);
  // The arrival time is taken on the network thread, as the message comes in.
  Received received{message->topic, {}, message->retain, std::chrono::steady_clock::now()};
  // A message with no payload pointer is still recorded, with an empty payload.
  if (message->payload != nullptr)
    received.payload.assign(static_cast<const char*>(message->payload),
                            static_cast<std::size_t>(message->payloadlen));
  const std::lock_guard lock(watcher->mutex_);
  watcher->received_.push_back(std::move(received));
}

void BrokerWatcher::publish(const std::string& topic, const std::string& payload, bool retain) {
  mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                    retain);
}

std::vector<Received> BrokerWatcher::all() const {
  const std::lock_guard lock(mutex_);
  // A copy is returned, so callers read it without holding the lock while the network thread keeps
  // appending.
  return received_;
}

std::vector<Received> BrokerWatcher::on(const std::string& topic) const {
  std::vector<Received> found;
  const std::lock_guard lock(mutex_);
  for (const Received& received : received_)
    if (received.topic == topic) found.push_back(received);
  return found;
}

std::optional<Received> BrokerWatcher::last(const std::string& topic) const {
  const std::lock_guard lock(mutex_);
  // Searching from the back finds the newest message on the topic.
  for (auto it = received_.rbegin(); it != received_.rend(); ++it)
    if (it->topic == topic) return *it;
  return std::nullopt;
}

std::string BrokerWatcher::lastText(const std::string& topic) const {
  const auto received = last(topic);
  return received ? TextOf(received->payload) : std::string{};
}

bool BrokerWatcher::waitFor(const std::function<bool()>& ready, double seconds) const {
  return WaitFor(ready, seconds);
}

bool WaitFor(const std::function<bool()>& ready, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    // ready is tested before the deadline, so a condition that already holds returns true even
    // with a timeout of zero.
    if (std::chrono::steady_clock::now() > deadline) return false;
    Turn();
  }
  return true;
}
