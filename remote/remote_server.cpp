#include "remote/remote_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <memory>

#include "remote/http_connection.h"
#include "remote/panel_json.h"
#include "remote/token_file.h"
#include "remote/ws_client.h"
#include "remote/ws_input_gate.h"

namespace {
QString peerKey(const QHostAddress& address, quint16 port) {
  return address.toString() + " " + QString::number(port);
}

// Splits "name[:port]" or "[v6][:port]"; false when malformed.
bool splitHost(const std::string& host, std::string& name, int& port) {
  std::string rest;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    rest = colon == std::string::npos ? "" : host.substr(colon);
  }
  port = 80;
  if (rest.empty()) return !name.empty();
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  if (!std::all_of(rest.begin() + 1, rest.end(), ::isdigit)) return false;
  port = std::stoi(rest.substr(1));
  return !name.empty();
}

// Counts one connection for as long as its TCP socket lives, whoever owns
// the socket by then. A child rather than a connection to destroyed(): a
// WebSocket disconnects every signal of the socket it was made from.
class ConnectionTicket : public QObject {
 public:
  ConnectionTicket(QTcpSocket* socket, std::shared_ptr<int> count)
      : QObject(socket), count_(std::move(count)) {
    ++*count_;
  }
  ~ConnectionTicket() override { --*count_; }
  ConnectionTicket(const ConnectionTicket&) = delete;
  ConnectionTicket& operator=(const ConnectionTicket&) = delete;

 private:
  std::shared_ptr<int> count_;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

RemoteServer::RemoteServer(PanelAccess& access, RemoteSettings settings, QObject* parent)
    : QObject(parent),
      access_(access),
      settings_(std::move(settings)),
      dispatcher_(access),
      webSockets_(QStringLiteral("stepper-panel"), QWebSocketServer::NonSecureMode) {
  // Sockets above the cap are answered with 503 at once rather than queued.
  listener_.setMaxPendingConnections(settings_.maxConnections);
  connect(&listener_, &QTcpServer::newConnection, this, &RemoteServer::accept);
  webSockets_.setHandshakeTimeout(settings_.authTimeout);
  connect(&webSockets_, &QWebSocketServer::newConnection, this, &RemoteServer::adoptWebSocket);
  subscription_ = access_.subscribe([this](const PanelChange& change) { deliver(change); });
}

RemoteServer::~RemoteServer() {
  access_.unsubscribe(subscription_);
  // Each client tells the server it goes: they go from a list of their own.
  const std::vector<QPointer<WsClient>> clients = std::move(clients_);
  clients_.clear();
  for (const QPointer<WsClient>& client : clients) delete client.data();
}

bool RemoteServer::start(std::string& error) {
  if (listener_.listen(settings_.address, settings_.port)) return true;
  error = "cannot listen on " + settings_.address.toString().toStdString() + ":" +
          std::to_string(settings_.port) + ": " + listener_.errorString().toStdString() +
          " (choose another port with --serve ADDR:PORT)";
  return false;
}

QString RemoteServer::panelUrl() const {
  QString host = settings_.address.toString();
  if (settings_.address == QHostAddress::Any || settings_.address == QHostAddress::AnyIPv4 ||
      settings_.address == QHostAddress::AnyIPv6)
    host = QHostInfo::localHostName();
  else if (settings_.address.protocol() == QAbstractSocket::IPv6Protocol)
    host = "[" + host + "]";
  return "http://" + host + ":" + QString::number(port()) +
         "/#token=" + QString::fromStdString(settings_.token);
}

int RemoteServer::webSocketCount() const {
  return static_cast<int>(
      std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c.isNull(); }));
}

qint64 RemoteServer::largestBacklog() const {
  qint64 largest = 0;
  for (const QPointer<WsClient>& client : clients_)
    if (!client.isNull()) largest = std::max(largest, client->backlog());
  for (const HttpConnection* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly))
    largest = std::max(largest, connection->backlog());
  return largest;
}

bool RemoteServer::tokenMatches(std::string_view offered) const {
  return TokenMatches(offered, settings_.token);
}

bool RemoteServer::hostAllowed(const std::string& host) const {
  // Off loopback the token is the guard. On loopback a page from another
  // site reached through DNS rebinding sends its own name in Host: refused.
  if (!isLoopback()) return true;
  std::string name;
  int hostPort = 0;
  if (!splitHost(lower(host), name, hostPort)) return false;
  if (hostPort == port() && (name == "localhost" || name == "127.0.0.1" || name == "::1" ||
                             name == lower(settings_.address.toString().toStdString())))
    return true;
  // A reverse proxy in front may pass its public name on.
  return std::any_of(
      settings_.allowedOrigins.begin(), settings_.allowedOrigins.end(), [&](const QString& origin) {
        const std::size_t scheme = origin.indexOf("://");
        return lower(origin.mid(static_cast<qsizetype>(scheme) + 3).toStdString()) == lower(host);
      });
}

bool RemoteServer::originAllowed(const std::string& origin, const std::string& host) const {
  if (origin == "http://" + host) return true;
  return std::any_of(settings_.allowedOrigins.begin(), settings_.allowedOrigins.end(),
                     [&](const QString& allowed) { return allowed.toStdString() == origin; });
}

void RemoteServer::accept() {
  while (QTcpSocket* socket = listener_.nextPendingConnection()) {
    if (*connections_ >= settings_.maxConnections) {
      socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      continue;
    }
    // The count follows the TCP socket, through a WebSocket upgrade too.
    new ConnectionTicket(socket, connections_);
    new HttpConnection(socket, *this);
  }
}

void RemoteServer::upgrade(QTcpSocket* socket, bool authenticated, qint64 headLength) {
  // Handshakes that failed leave their entries behind, gates gone.
  std::erase_if(pendingUpgrades_, [](const auto& entry) { return entry.second.isNull(); });
  // Nothing past the request is read before the handshake has answered it:
  // the first frame is read once the gate and the client are in place.
  socket->setReadBufferSize(headLength);
  pendingUpgrades_[peerKey(socket->peerAddress(), socket->peerPort())] =
      new WsInputGate(socket, authenticated, settings_.maxUnsent);
  webSockets_.handleConnection(socket);
}

void RemoteServer::adoptWebSocket() {
  while (QWebSocket* raw = webSockets_.nextPendingConnection()) {
    std::unique_ptr<QWebSocket> socket(raw);
    const auto pending = pendingUpgrades_.find(peerKey(socket->peerAddress(), socket->peerPort()));
    if (pending == pendingUpgrades_.end() || pending->second.isNull()) {
      socket->abort();  // Not one this server checked: never expected, refused anyway.
      continue;
    }
    WsInputGate* gate = pending->second.data();
    pendingUpgrades_.erase(pending);
    clients_.emplace_back(new WsClient(std::move(socket), *gate, *this));
  }
}

void RemoteServer::clientGone(WsClient* client) {
  std::erase_if(clients_, [client](const QPointer<WsClient>& c) { return c.isNull() || c.data() == client; });
}

void RemoteServer::deliver(const PanelChange& change) {
  const Notification notification = ChangeNotification(change);
  QueuedNotification queued;
  queued.text = NotificationText(notification.method, notification.params);
  switch (change.kind) {
    case PanelChange::Kind::Element:
      queued.kind = QueuedNotification::Kind::Element;
      queued.key = change.element.name;
      break;
    case PanelChange::Kind::PortWrite: queued.kind = QueuedNotification::Kind::Port; break;
    case PanelChange::Kind::Cue: queued.kind = QueuedNotification::Kind::Cue; break;
    case PanelChange::Kind::Fatal: queued.kind = QueuedNotification::Kind::Fatal; break;
    case PanelChange::Kind::Moved: queued.kind = QueuedNotification::Kind::Moved; break;
  }
  // A copy: a client may go while it is being written to.
  const std::vector<QPointer<WsClient>> clients = clients_;
  for (const QPointer<WsClient>& client : clients)
    if (!client.isNull()) client->notify(queued);
}

void RemoteServer::flushClients(std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  auto pending = [this] {
    return std::any_of(clients_.begin(), clients_.end(),
                       [](const QPointer<WsClient>& c) { return !c.isNull() && c->hasUnsent(); });
  };
  while (pending() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}
