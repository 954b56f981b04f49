#include "remote/ws_client.h"

#include <cstdint>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "remote/connection_host.h"
#include "remote/request_checks.h"
#include "remote/ws_input_gate.h"

namespace {
// Close codes in the private range: the page tells the operator why.
constexpr auto kNotAuthorized = static_cast<QWebSocketProtocol::CloseCode>(4401);
constexpr auto kNotReading = static_cast<QWebSocketProtocol::CloseCode>(4408);
}  // namespace

WsClient::WsClient(std::unique_ptr<QWebSocket> socket, WsInputGate& gate, ConnectionHost& host,
                   QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      gate_(&gate),
      host_(host),
      limiter_(host.settings().callsPerSecond, host.settings().callBurst),
      authenticated_(gate.authenticated()) {
  static std::uint64_t connections = 0;  // The GUI thread's alone.
  id_ = "ws-" + std::to_string(++connections);
  const RemoteSettings& settings = host.settings();
  socket_->setParent(nullptr);
  socket_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(settings.maxBody));
  socket_->setMaxAllowedIncomingFrameSize(static_cast<quint64>(settings.maxBody));
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &WsClient::received);
  // A refusal: answered, but no sign of a client worth keeping (the idle
  // timer goes on).
  connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
    sendNow(RpcDispatcher::ErrorText(rpc_error::kInvalidRequest, "send JSON-RPC as text messages"));
  });
  // Only the answer to this server's latest ping shows the client is there;
  // pongs it sends unasked, like its pings, do not.
  connect(socket_.get(), &QWebSocket::pong, this, [this](quint64, const QByteArray& payload) {
    if (payload == QByteArray::number(pings_)) idle_.start();
  });
  connect(socket_.get(), &QWebSocket::bytesWritten, this, &WsClient::pump);
  connect(socket_.get(), &QWebSocket::disconnected, this, &WsClient::gone);

  ping_.setInterval(settings.pingInterval);
  connect(&ping_, &QTimer::timeout, this, [this] { socket_->ping(QByteArray::number(++pings_)); });
  ping_.start();
  idle_.setSingleShot(true);
  idle_.setInterval(settings.socketIdleTimeout);
  connect(&idle_, &QTimer::timeout, this, [this] { socket_->abort(); });
  idle_.start();
  if (!authenticated_) {
    auth_.setSingleShot(true);
    auth_.setInterval(settings.authTimeout);
    connect(&auth_, &QTimer::timeout, this, [this] { socket_->close(kNotAuthorized, "no token"); });
    auth_.start();
  }
  gate.framesFollow(static_cast<qint64>(settings.maxBody));
}

WsClient::~WsClient() {
  // The socket outlives the timers below it: its destructor disconnects, and
  // that must not reach gone() on a client half destroyed.
  socket_->disconnect(this);
  if (!closed_) host_.clientGone(this);  // gone() has told the host already.
}

// Perhaps in the middle of this client's own call (a fatal error flushed to
// it finds the peer gone), but the call still ends first: nothing a call
// runs turns the event loop (tests/remote/remote_reentry_test.cpp).
void WsClient::gone() {
  closed_ = true;
  ping_.stop();
  idle_.stop();
  auth_.stop();
  host_.clientGone(this);
  deleteLater();
}

bool WsClient::hasUnsent() const { return !closed_ && (!queue_.empty() || socket_->bytesToWrite() > 0); }

qint64 WsClient::backlog() const { return closed_ ? 0 : socket_->bytesToWrite(); }

void WsClient::received(const QString& message) {
  idle_.start();
  if (!authenticated_) {
    authenticate(message);
    return;
  }
  const std::string text = message.toStdString();
  // A first-message token sent again after the upgrade carried it: accepted.
  if (text.find("\"auth\"") != std::string::npos && authenticate(message)) return;
  const std::string reply = host_.dispatcher().handle(text, *this);
  if (!reply.empty()) sendNow(reply);  // Not when the client went meanwhile.
}

// {"jsonrpc":"2.0","method":"auth","params":{"token":"..."},"id":N}. The
// token is never echoed, whatever is wrong with the message.
bool WsClient::authenticate(const QString& message) {
  const QByteArray text = message.toUtf8();
  const QJsonObject call = QJsonDocument::fromJson(text).object();
  // The id as written, for the answer; null when the message is not one
  // call or its id is not a string, a number or null.
  const QJsonValue idValue = call.value("id");
  std::string id = "null";
  if (idValue.isString() || idValue.isDouble()) {
    const std::vector<RawCallId> raw = RawCallIds(std::string_view(text.constData(), text.size()));
    id = IdText(idValue, raw.size() == 1 ? raw[0] : RawCallId());
  }
  if (call.value("method").toString() != "auth") {
    if (authenticated_) return false;
    sendNow(RpcDispatcher::ErrorText(rpc_error::kNotAuthorized,
                                     "not authorized: the first message must be auth with the token", id));
    socket_->close(kNotAuthorized, "not authorized");
    return true;
  }
  const std::string offered = call.value("params").toObject().value("token").toString().toStdString();
  if (!host_.checks().tokenMatches(offered)) {
    sendNow(
        RpcDispatcher::ErrorText(rpc_error::kNotAuthorized, "not authorized: the token does not match", id));
    socket_->close(kNotAuthorized, "not authorized");
    return true;
  }
  authenticated_ = true;
  if (gate_) gate_->setAuthenticated();
  auth_.stop();
  sendNow(RpcDispatcher::ResultText(true, id));
  return true;
}

void WsClient::notify(const QueuedNotification& notification) {
  if (closed_ || !authenticated_) return;
  if (!subscribed_ && notification.kind != QueuedNotification::Kind::Fatal) return;
  queue_.push(notification);
  pump();
  if (notification.kind == QueuedNotification::Kind::Fatal) socket_->flush();
}

void WsClient::sendNow(const std::string& text) {
  if (closed_) return;
  // Answers are never dropped, but a client that sends calls and never
  // reads the answers is not kept: its buffer would grow without end.
  if (socket_->bytesToWrite() > host_.settings().maxUnsent) {
    socket_->close(kNotReading, "not reading");
    return;
  }
  socket_->sendTextMessage(QString::fromStdString(text));
}

void WsClient::pump() {
  QueuedNotification next;
  while (!closed_ && socket_->bytesToWrite() < host_.settings().sendBufferLimit && queue_.pop(next))
    socket_->sendTextMessage(QString::fromStdString(next.text));
}
