#include "remote/remote_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <memory>

#include "remote/http_connection.h"
#include "remote/panel_json.h"
#include "remote/ws_client.h"
#include "remote/ws_input_gate.h"

namespace {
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
}  // namespace

RemoteServer::RemoteServer(PanelAccess& access, RemoteSettings settings, QObject* parent)
    : QObject(parent),
      access_(access),
      settings_(std::move(settings)),
      checks_(settings_),
      dispatcher_(access) {
  // Sockets above the cap are answered with 503 at once rather than queued.
  listener_.setMaxPendingConnections(settings_.maxConnections);
  connect(&listener_, &QTcpServer::newConnection, this, &RemoteServer::accept);
  subscription_ = access_.subscribe([this](const PanelChange& change) { deliver(change); });
}

RemoteServer::~RemoteServer() {
  access_.unsubscribe(subscription_);
  // Each client tells the server it goes: they go from a list of their own.
  const std::vector<QPointer<WsClient>> clients = std::move(clients_);
  clients_.clear();
  for (const QPointer<WsClient>& client : clients) delete client.data();
  // A client whose peer has gone waits for its deleteLater() and is on no
  // list: it goes here too, while this is still a server it can tell, not
  // among QObject's children once this part of the server is gone.
  for (WsClient* client : findChildren<WsClient*>(Qt::FindDirectChildrenOnly)) delete client;
}

bool RemoteServer::start(std::string& error) {
  if (listener_.listen(settings_.address, settings_.port)) {
    checks_.listeningOn(listener_.serverPort());
    return true;
  }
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
    new HttpConnection(socket, *this, this);
  }
}

void RemoteServer::upgrade(QTcpSocket* socket, bool authenticated, qint64 headLength) {
  // Nothing past the request is read before the handshake has answered it:
  // the first frame is read once the gate and the client are in place.
  socket->setReadBufferSize(headLength);
  auto* gate = new WsInputGate(socket, authenticated, settings_.maxUnsent);
  // The socket's own handshake, its child: the one WebSocket it can make is
  // this socket's. It stays, as the socket's owner: it deletes the socket
  // once the peer has gone (the WebSocket leaves that to it), and with it
  // itself.
  auto* handshake =
      new QWebSocketServer(QStringLiteral("stepper-panel"), QWebSocketServer::NonSecureMode, socket);
  handshake->setHandshakeTimeout(settings_.authTimeout);
  connect(handshake, &QWebSocketServer::newConnection, this, [this, handshake, gate] {
    std::unique_ptr<QWebSocket> webSocket(handshake->nextPendingConnection());
    if (webSocket) clients_.emplace_back(new WsClient(std::move(webSocket), *gate, *this, this));
  });
  handshake->handleConnection(socket);
}

void RemoteServer::clientGone(WsClient* client) {
  // Its jogs end now, not when their leases run out.
  access_.endJogsOf(client->id());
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
    case PanelChange::Kind::Moved:  // Motion events: each one kept, never merged.
    case PanelChange::Kind::JogEnded: queued.kind = QueuedNotification::Kind::Moved; break;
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
