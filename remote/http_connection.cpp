#include "remote/http_connection.h"

#include <QTcpSocket>

#include "remote/connection_host.h"
#include "remote/request_checks.h"
#include "remote/static_files.h"

HttpConnection::HttpConnection(QTcpSocket* socket, ConnectionHost& host, QObject* parent)
    : QObject(parent),
      socket_(socket),
      host_(host),
      limiter_(host.settings().callsPerSecond, host.settings().callBurst) {
  const RemoteSettings& settings = host.settings();
  socket_->setParent(this);
  // Qt stops reading from the network once this much is buffered: a client
  // cannot make the server hold more than one request's worth.
  socket_->setReadBufferSize(static_cast<qint64>(settings.maxHead) + static_cast<qint64>(settings.maxBody));
  idle_.setSingleShot(true);
  idle_.setInterval(settings.idleTimeout);
  connect(&idle_, &QTimer::timeout, this, [this] { socket_->abort(); });
  connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
  connect(socket_, &QTcpSocket::bytesWritten, this, &HttpConnection::drained);
  connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::gone);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
    if (socket_->state() == QAbstractSocket::UnconnectedState) gone();
  });
  idle_.start();
  if (socket_->bytesAvailable() > 0) readRequests();
}

qint64 HttpConnection::backlog() const { return closed_ ? 0 : socket_->bytesToWrite(); }

// From the event loop, never in the middle of a call: nothing a call runs
// turns the loop (tests/remote/remote_reentry_test.cpp).
void HttpConnection::gone() {
  closed_ = true;
  idle_.stop();
  deleteLater();
}

void HttpConnection::readRequests() {
  const RemoteSettings& settings = host_.settings();
  while (!closed_ && socket_->bytesAvailable() > 0) {
    // A client that does not read its answers is read no further until it
    // does: what it sends meanwhile waits in its own socket, not here.
    if (socket_->bytesToWrite() >= settings.maxUnsent) {
      waitingForDrain_ = true;
      return;
    }
    const QByteArray buffered = socket_->peek(static_cast<qint64>(settings.maxHead));
    const HttpHeadResult result =
        ReadHttpHead(std::string_view(buffered.constData(), static_cast<std::size_t>(buffered.size())),
                     settings.maxHead, settings.maxBody);
    if (result.outcome == HttpHeadResult::Outcome::NeedMore) return;
    if (result.outcome == HttpHeadResult::Outcome::Refused) {
      HttpResponse refusal = ErrorResponse(result.status, result.reason);
      refusal.close = true;
      send(refusal);
      return;
    }
    const HttpRequestHead& head = result.head;
    if (head.wantsWebSocket() && head.path == "/api/ws") {
      HttpResponse refusal;
      if (upgradeChecked(head, refusal)) return;
      chargeRefusal(refusal);
      send(refusal);
      return;
    }
    const auto total = static_cast<qint64>(head.headLength) + static_cast<qint64>(head.contentLength);
    if (socket_->bytesAvailable() < total) return;  // The body is still coming.
    socket_->skip(static_cast<qint64>(head.headLength));
    const QByteArray body = socket_->read(static_cast<qint64>(head.contentLength));
    if (!answer(head, body.toStdString())) return;
  }
}

bool HttpConnection::answer(const HttpRequestHead& head, const std::string& body) {
  HttpResponse response = route(head, body);
  if (response.status >= 400) chargeRefusal(response);
  response.close = response.close || !head.keepAlive();
  send(response);
  return !response.close;
}

// A refusal takes from the connection's allowance as a call does (a 429 is
// the allowance's own answer), and one without the token gets only a few:
// refusals are cheap to ask for, and each is an answer the server holds
// until the client takes it.
void HttpConnection::chargeRefusal(HttpResponse& refusal) {
  const bool spent = refusal.status != 429 && !limiter_.take();
  if (!authenticated_) ++refusals_;
  if (spent || refusals_ >= host_.settings().refusalsWithoutToken) refusal.close = true;
}

void HttpConnection::drained() {
  if (!waitingForDrain_ || socket_->bytesToWrite() > host_.settings().maxUnsent / 2) return;
  waitingForDrain_ = false;
  readRequests();
}

HttpResponse HttpConnection::route(const HttpRequestHead& head, const std::string& body) {
  const std::string host = head.header("host");
  const RequestChecks& checks = host_.checks();
  if (!checks.hostAllowed(host))
    return ErrorResponse(421, "this server does not answer to that Host name; use http://127.0.0.1:PORT/");
  const std::string origin = head.header("origin");
  if (!origin.empty() && !checks.originAllowed(origin, host))
    return ErrorResponse(403, "requests from pages of another origin are refused");
  if (head.path == "/api/rpc") return rpc(head, body);
  if (head.path == "/api/ws")
    return ErrorResponse(400, "/api/ws speaks WebSocket only: send an Upgrade: websocket request");
  if (head.method != "GET") {
    HttpResponse refusal = ErrorResponse(405, "only GET is served here");
    refusal.extraHeaders = "Allow: GET\r\n";
    return refusal;
  }
  const RemoteSettings& settings = host_.settings();
  auto file = StaticFile(head.path, settings.mount ? &*settings.mount : nullptr);
  if (!file) return ErrorResponse(404, "nothing is served at that path");
  if (!limiter_.take()) return ErrorResponse(429, "too many requests on this connection; slow down");
  return *file;
}

HttpResponse HttpConnection::rpc(const HttpRequestHead& head, const std::string& body) {
  if (head.method != "POST") {
    HttpResponse refusal = ErrorResponse(405, "/api/rpc takes POST with a JSON-RPC 2.0 body");
    refusal.extraHeaders = "Allow: POST\r\n";
    return refusal;
  }
  const std::string offered = head.bearerToken();
  if (offered.empty() || !host_.checks().tokenMatches(offered)) {
    HttpResponse refusal = ErrorResponse(401, "send the token: Authorization: Bearer TOKEN");
    refusal.extraHeaders = "WWW-Authenticate: Bearer realm=\"stepper-panel\"\r\n";
    return refusal;
  }
  authenticated_ = true;
  HttpResponse response;
  response.body = host_.dispatcher().handle(body, *this);
  if (response.body.empty())
    response.status = 204;
  else
    response.body += "\n";
  return response;
}

bool HttpConnection::upgradeChecked(const HttpRequestHead& head, HttpResponse& refusal) {
  const RequestChecks& checks = host_.checks();
  const std::string host = head.header("host");
  if (!checks.hostAllowed(host)) {
    refusal = ErrorResponse(421, "this server does not answer to that Host name");
  } else if (head.method != "GET") {
    refusal = ErrorResponse(405, "a WebSocket upgrade is a GET");
  } else if (const std::string origin = head.header("origin");
             !origin.empty() && !checks.originAllowed(origin, host)) {
    // Browsers let any page open a WebSocket anywhere: the origin is the
    // only sign of whose page it is, so it is checked before the handshake.
    refusal = ErrorResponse(403, "WebSocket connections from pages of another origin are refused");
  } else {
    // The token may come with the upgrade (header or ?token=) or as the
    // first message; a wrong one here is refused at once.
    std::string offered = head.queryValue("token");
    if (offered.empty()) offered = head.bearerToken();
    const bool authenticated = !offered.empty() && checks.tokenMatches(offered);
    if (!offered.empty() && !authenticated) {
      refusal = ErrorResponse(401, "the token does not match");
    } else if (socket_->bytesAvailable() > static_cast<qint64>(head.headLength)) {
      // A client waits for the 101 before it sends a frame.
      refusal = ErrorResponse(400, "WebSocket frames came before the upgrade was answered");
    } else {
      idle_.stop();
      disconnect(socket_, nullptr, this, nullptr);
      QTcpSocket* socket = socket_;
      socket->setParent(nullptr);
      closed_ = true;
      deleteLater();
      host_.upgrade(socket, authenticated, static_cast<qint64>(head.headLength));
      return true;
    }
  }
  refusal.close = true;
  return false;
}

void HttpConnection::send(const HttpResponse& response) {
  socket_->write(QByteArray::fromStdString(Serialize(response)));
  if (response.close)
    closeWhenSent();
  else if (response.status < 400)
    idle_.start();  // A refusal is no sign of a client worth keeping.
}

void HttpConnection::closeWhenSent() {
  closed_ = true;
  idle_.start();  // A client that never reads the answer is cut off.
  // Whatever else the client sent is not read: the connection ends once the
  // answer is out.
  disconnect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
  socket_->disconnectFromHost();
  if (socket_->state() == QAbstractSocket::UnconnectedState) deleteLater();
}
