#pragma once
// One connection to the broker through libmosquitto (loaded when first
// needed: mqtt/mosquitto_library.h), driven from the Qt event
// loop of the thread that owns it: socket notifiers call the library's read
// and write steps when the socket is ready, a timer runs its keep-alive step,
// and no call here waits for the network. The one exception is the name
// lookup and TCP/TLS start inside mosquitto_connect_async (getaddrinfo may
// wait seconds for a DNS server), so each attempt runs on a worker thread
// that touches nothing else; the socket is handed back when it is started.
//
// Not connected: publish() refuses, and the owner republishes its retained
// state when `connected` fires again. Attempts repeat with backoff.
#include <QObject>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/mqtt_message.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/queued_calls.h"
#include "mqtt/reconnect_backoff.h"

struct mosquitto;
struct mosquitto_message;
struct MosquittoLibrary;

class BrokerConnection {
 public:
  using Message = MqttMessage;
  struct Events {
    std::function<void()> connected;              // Subscribe and publish the retained state now.
    std::function<void(const Message&)> message;  // A message on a subscribed topic.
    std::function<void()> lost;                   // A connection that was up dropped.
  };
  using Log = std::function<void(const std::string&)>;

  // `will` is published by the broker if the connection dies without a
  // clean stop.
  BrokerConnection(MqttSettings settings, std::optional<MqttCredentials> credentials, Message will,
                   Events events, Log log);
  ~BrokerConnection();
  BrokerConnection(const BrokerConnection&) = delete;
  BrokerConnection& operator=(const BrokerConnection&) = delete;

  // Starts connecting in the background.
  void start();
  bool isConnected() const { return state_ == State::Connected; }
  // QoS 1. False when not connected (nothing is queued then).
  bool publish(const Message& message);
  void subscribe(const std::string& filter);
  // The one call that waits, meant for program end: publishes `lastWords`,
  // disconnects cleanly (so the will is not sent) and waits up to `limit`
  // for the bytes to leave. Nothing happens when not connected.
  void finish(const std::vector<Message>& lastWords, std::chrono::milliseconds limit);

 private:
  enum class State { Idle, Waiting, Starting, Handshaking, Connected, Finished };

  void attempt();
  void started(int result, int savedErrno);
  void readable();
  void writable();
  void housekeeping();
  void updateWriteInterest();
  void dropSocket();
  void lost(const std::string& reason);
  void handleConnack();
  std::string describe(int result, int savedErrno) const;

  static void OnConnect(mosquitto*, void* self, int result);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  MqttSettings settings_;
  Message will_;
  Events events_;
  Log log_;
  mosquitto* mosq_ = nullptr;
  State state_ = State::Idle;
  std::optional<int> connack_;  // Set by the library's callback during a read.
  bool refused_ = false;        // The broker refused the login: retry slowly, say nothing more.
  bool reportedDown_ = false;   // "cannot reach" or "refused" was said; "again" is owed.
  int awaitedMid_ = -1;         // finish(): the last message and whether the broker acknowledged it.
  bool awaitedAcked_ = false;
  ReconnectBackoff backoff_{std::chrono::milliseconds(500), std::chrono::seconds(30)};
  std::unique_ptr<QueuedCalls> context_;  // Runs queued calls; deleted first, dropping them.
  const MosquittoLibrary& lib_;           // Loaded on first use (mqtt/mosquitto_library.h).
  std::unique_ptr<QSocketNotifier> readNotifier_, writeNotifier_;
  QTimer retryTimer_, housekeepingTimer_, handshakeTimer_;
  QThreadPool starter_;
};
