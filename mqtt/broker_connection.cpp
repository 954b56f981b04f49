#include "mqtt/broker_connection.h"

#include "mqtt/mosquitto_library.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kKeepAliveSeconds = 30;
// A broker that accepts the TCP connection but never answers the login is
// given up on after this long.
constexpr std::chrono::seconds kHandshakeLimit{10};
// After a refused login: the credentials will not fix themselves, so the
// broker is asked again only this seldom (an administrator may add the user).
constexpr std::chrono::minutes kRefusedRetry{5};
// Packets read in one go before the event loop gets a turn (the step tick
// shares this thread).
constexpr int kReadBurst = 64;

// The library, loaded on first use; MqttClient::Create has already said
// what to install if it cannot be.
const MosquittoLibrary& Library() {
  std::string error;
  const MosquittoLibrary* library = LoadMosquitto(error);
  if (library == nullptr) throw std::runtime_error(error);
  return *library;
}

}  // namespace

BrokerConnection::BrokerConnection(MqttSettings settings, std::optional<MqttCredentials> credentials,
                                   Message will, Events events, Log log)
    : settings_(std::move(settings)),
      will_(std::move(will)),
      events_(std::move(events)),
      log_(std::move(log)),
      context_(std::make_unique<QueuedCalls>()),
      lib_(Library()) {
  const std::string clientId = "stepper-panel-" + settings_.id;
  mosq_ = lib_.new_client(clientId.c_str(), true, this);
  if (mosq_ == nullptr) throw std::bad_alloc();
  lib_.int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // Every QoS 1 message goes out at once, in order: a limit would queue the
  // clean stop's "offline" behind element updates, and the DISCONNECT that
  // follows would overtake it.
  lib_.max_inflight_messages_set(mosq_, 0);
  // Commands and state changes are small and wanted now: no Nagle delay
  // (which, meeting the peer's delayed ACK, holds a packet up to 40 ms).
  lib_.int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  lib_.will_set(mosq_, will_.topic.c_str(), static_cast<int>(will_.payload.size()), will_.payload.data(), 1,
                will_.retain);
  if (credentials) lib_.username_pw_set(mosq_, credentials->user.c_str(), credentials->password.c_str());
  if (settings_.tls) {
    if (!settings_.caFile.empty()) {
      lib_.tls_set(mosq_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    } else {
      lib_.int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
  }
  lib_.connect_callback_set(mosq_, &BrokerConnection::OnConnect);
  lib_.message_callback_set(mosq_, &BrokerConnection::OnMessage);
  lib_.publish_callback_set(mosq_, &BrokerConnection::OnPublish);

  starter_.setMaxThreadCount(1);
  retryTimer_.setSingleShot(true);
  QObject::connect(&retryTimer_, &QTimer::timeout, context_.get(), [this] { attempt(); });
  housekeepingTimer_.setInterval(1000);
  QObject::connect(&housekeepingTimer_, &QTimer::timeout, context_.get(), [this] { housekeeping(); });
  handshakeTimer_.setSingleShot(true);
  QObject::connect(&handshakeTimer_, &QTimer::timeout, context_.get(), [this] {
    lost("no answer to the login within " + std::to_string(kHandshakeLimit.count()) + " s");
  });
}

BrokerConnection::~BrokerConnection() {
  state_ = State::Finished;
  starter_.waitForDone();  // An attempt in flight still uses mosq_.
  context_.reset();        // Drops queued calls into this object.
  dropSocket();
  lib_.destroy(mosq_);
}

void BrokerConnection::start() {
  if (state_ == State::Idle) attempt();
}

void BrokerConnection::attempt() {
  if (state_ == State::Finished) return;
  state_ = State::Starting;
  connack_.reset();
  // mosquitto_connect_async resolves the name (blocking) and starts a
  // non-blocking TCP connect and TLS handshake; nothing else touches mosq_
  // until `started` runs back on this thread.
  QueuedCalls* context = context_.get();
  mosquitto* mosq = mosq_;
  const MqttSettings settings = settings_;
  starter_.start([this, context, mosq, settings] {
    const int result = lib_.connect_async(mosq, settings.host.c_str(), settings.port, kKeepAliveSeconds);
    const int savedErrno = errno;
    context->post([this, result, savedErrno] { started(result, savedErrno); });
  });
}

void BrokerConnection::started(int result, int savedErrno) {
  if (state_ != State::Starting) return;
  if (result != MOSQ_ERR_SUCCESS) return lost(describe(result, savedErrno));
  const int fd = lib_.socket(mosq_);
  if (fd < 0) return lost("the library opened no socket");
  state_ = State::Handshaking;
  readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { readable(); });
  writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { writable(); });
  housekeepingTimer_.start();
  handshakeTimer_.start(kHandshakeLimit);
  updateWriteInterest();
}

void BrokerConnection::readable() {
  if (!readNotifier_) return;
  for (int packet = 0; packet < kReadBurst; ++packet) {
    errno = 0;
    const int result = lib_.loop_read(mosq_, 1);
    const int savedErrno = errno;
    handleConnack();
    if (state_ != State::Handshaking && state_ != State::Connected) return;  // Refused: already dropped.
    if (result != MOSQ_ERR_SUCCESS) return lost(describe(result, savedErrno));
    if (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK) break;
    if (packet + 1 == kReadBurst) {
      // More is waiting: read on after the step tick and other events had a turn.
      context_->post([this] { readable(); });
    }
  }
  updateWriteInterest();
}

void BrokerConnection::writable() {
  if (!writeNotifier_) return;
  errno = 0;
  const int result = lib_.loop_write(mosq_, 1);
  const int savedErrno = errno;
  if (result != MOSQ_ERR_SUCCESS) return lost(describe(result, savedErrno));
  updateWriteInterest();
}

void BrokerConnection::housekeeping() {
  // Keep-alive pings, and noticing a broker that stopped answering them.
  const int result = lib_.loop_misc(mosq_);
  if (result != MOSQ_ERR_SUCCESS || lib_.socket(mosq_) < 0)
    return lost(result == MOSQ_ERR_SUCCESS ? "the broker stopped answering" : describe(result, errno));
  updateWriteInterest();
}

void BrokerConnection::updateWriteInterest() {
  if (writeNotifier_) writeNotifier_->setEnabled(lib_.want_write(mosq_));
}

void BrokerConnection::handleConnack() {
  if (!connack_) return;
  const int code = *connack_;
  connack_.reset();
  if (code == 0) {
    state_ = State::Connected;
    handshakeTimer_.stop();
    backoff_.reset();
    if (reportedDown_) log_("MQTT: connected to the broker at " + settings_.brokerName() + " again");
    reportedDown_ = false;
    refused_ = false;
    if (events_.connected) events_.connected();
    return;
  }
  // 4: bad user name or password, 5: not authorized (MQTT 3.1.1 CONNACK).
  const std::string why =
      code == 4 || code == 5
          ? "refused the login (" + std::string(lib_.connack_string(code)) +
                "): check the user name and "
                "password in the --mqtt-credentials file against the broker's password file"
          : "refused the connection (" + std::string(lib_.connack_string(code)) + ")";
  if (!refused_) {
    log_("MQTT: the broker at " + settings_.brokerName() + " " + why + "; asking again every " +
         std::to_string(kRefusedRetry.count()) + " minutes");
  }
  refused_ = true;
  reportedDown_ = true;
  dropSocket();
  state_ = State::Waiting;
  retryTimer_.start(kRefusedRetry);
}

bool BrokerConnection::publish(const Message& message) {
  if (state_ != State::Connected) return false;
  const int result =
      lib_.publish(mosq_, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                   message.payload.data(), 1, message.retain);
  updateWriteInterest();
  return result == MOSQ_ERR_SUCCESS;
}

void BrokerConnection::subscribe(const std::string& filter) {
  if (state_ != State::Connected) return;
  lib_.subscribe(mosq_, nullptr, filter.c_str(), 1);
  updateWriteInterest();
}

void BrokerConnection::finish(const std::vector<Message>& lastWords, std::chrono::milliseconds limit) {
  const bool connected = state_ == State::Connected;
  state_ = State::Finished;
  retryTimer_.stop();
  if (!connected) return dropSocket();
  int mid = 0;
  for (const Message& message : lastWords)
    lib_.publish(mosq_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                 message.payload.data(), 1, message.retain);
  // Wait for the broker to acknowledge the last message (QoS 1 is
  // acknowledged in order, so all before it are in too), reading every
  // answer: the library closes the socket right after DISCONNECT, and a
  // socket closed with unread answers in it is reset, which makes the broker
  // drop what it had not read yet and publish the will instead.
  awaitedMid_ = mid;
  awaitedAcked_ = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto waitSocket = [&](short events) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd socket{lib_.socket(mosq_), events, 0};
    return left.count() > 0 && socket.fd >= 0 && poll(&socket, 1, static_cast<int>(left.count())) > 0
               ? socket.revents
               : 0;
  };
  while (!awaitedAcked_) {
    const short ready = waitSocket(static_cast<short>(POLLIN | (lib_.want_write(mosq_) ? POLLOUT : 0)));
    if (ready == 0) break;
    if ((ready & POLLOUT) != 0 && lib_.loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
    if ((ready & (POLLIN | POLLHUP | POLLERR)) != 0 && lib_.loop_read(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
  }
  lib_.disconnect(mosq_);
  while (lib_.want_write(mosq_) && lib_.socket(mosq_) >= 0) {
    if (waitSocket(POLLOUT) == 0 || lib_.loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
  }
  dropSocket();
}

void BrokerConnection::dropSocket() {
  readNotifier_.reset();
  writeNotifier_.reset();
  housekeepingTimer_.stop();
  handshakeTimer_.stop();
}

void BrokerConnection::lost(const std::string& reason) {
  if (state_ == State::Finished || state_ == State::Waiting) return;
  const bool wasConnected = state_ == State::Connected;
  dropSocket();
  state_ = State::Waiting;
  if (!reportedDown_) {
    log_("MQTT: " +
         std::string(wasConnected ? "lost the connection to the broker at " : "cannot reach the broker at ") +
         settings_.brokerName() + " (" + reason + "); the panel goes on and reconnects in the background");
    reportedDown_ = true;
  }
  retryTimer_.start(backoff_.next());
  if (wasConnected && events_.lost) events_.lost();
}

std::string BrokerConnection::describe(int result, int savedErrno) const {
  if (result == MOSQ_ERR_ERRNO) return std::strerror(savedErrno);
  if (result == MOSQ_ERR_TLS)
    return "TLS handshake failed: check that --mqtt-ca holds the authority that signed the broker's "
           "certificate and that the certificate names " +
           settings_.host;
  return lib_.strerror(result);
}

void BrokerConnection::OnConnect(mosquitto*, void* self, int result) {
  static_cast<BrokerConnection*>(self)->connack_ = result;
}

void BrokerConnection::OnPublish(mosquitto*, void* self, int mid) {
  auto* connection = static_cast<BrokerConnection*>(self);
  if (mid == connection->awaitedMid_) connection->awaitedAcked_ = true;
}

void BrokerConnection::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  // Called inside mosquitto_loop_read: copy the message and handle it from
  // the event loop, where a click may run nested events without re-entering
  // the library.
  auto* connection = static_cast<BrokerConnection*>(self);
  Message copy{message->topic, {}, message->retain};
  if (message->payload != nullptr && message->payloadlen > 0)
    copy.payload.assign(static_cast<const char*>(message->payload),
                        static_cast<std::size_t>(message->payloadlen));
  connection->context_->post([connection, copy = std::move(copy)] {
    if (connection->events_.message) connection->events_.message(copy);
  });
}
