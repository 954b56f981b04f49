#pragma once
// The remote server: the web panel's files, JSON-RPC over HTTP (POST
// /api/rpc) and over a WebSocket (GET /api/ws), and the change stream pushed
// to subscribers. It drives the controller only through PanelAccess and runs
// on the thread that owns it.
//
// One QTcpServer takes every connection: requests are read here, strictly
// and within limits, and a WebSocket upgrade is checked (Host, Origin,
// token) before it is handed to a QWebSocketServer for the handshake, so a
// refused upgrade never becomes a WebSocket.
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocketServer>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/panel_access.h"
#include "remote/remote_settings.h"
#include "remote/rpc_dispatcher.h"

class WsClient;
class WsInputGate;

class RemoteServer : public QObject {
  Q_OBJECT
 public:
  RemoteServer(PanelAccess& access, RemoteSettings settings, QObject* parent = nullptr);
  ~RemoteServer() override;

  // Starts listening. False, with `error` naming what failed, when the
  // address cannot be bound.
  bool start(std::string& error);
  quint16 port() const { return listener_.serverPort(); }
  bool isLoopback() const { return settings_.address.isLoopback(); }
  // The page's address with the token in its fragment, for the operator.
  QString panelUrl() const;
  int connectionCount() const { return *connections_; }
  int webSocketCount() const;
  // The most bytes waiting to be written to any one client, HTTP or WebSocket.
  qint64 largestBacklog() const;
  // Writes out what every client still has queued, waiting at most `limit`:
  // before the program ends after a fatal error.
  void flushClients(std::chrono::milliseconds limit);
  // Takes no new connections; those open stay until the server goes.
  void stopListening() { listener_.close(); }

  // For the connections.
  const RemoteSettings& settings() const { return settings_; }
  RpcDispatcher& dispatcher() { return dispatcher_; }
  bool hostAllowed(const std::string& host) const;
  // True when a page from `origin` may call: the server's own origin as the
  // request's Host names it, or one given with --allow-origin.
  bool originAllowed(const std::string& origin, const std::string& host) const;
  bool tokenMatches(std::string_view offered) const;
  // Hands a checked upgrade request, the first `headLength` bytes still
  // unread in `socket` and nothing after them, to the WebSocket handshake.
  void upgrade(QTcpSocket* socket, bool authenticated, qint64 headLength);
  void clientGone(WsClient* client);

 private:
  void accept();
  void adoptWebSocket();
  void deliver(const PanelChange& change);

  PanelAccess& access_;
  RemoteSettings settings_;
  RpcDispatcher dispatcher_;
  QTcpServer listener_;
  QWebSocketServer webSockets_;
  std::map<QString, QPointer<WsInputGate>> pendingUpgrades_;  // By "address port".
  std::vector<QPointer<WsClient>> clients_;
  // Shared with each connection's ticket, which may outlive the server's
  // members while the server's children are deleted.
  std::shared_ptr<int> connections_ = std::make_shared<int>(0);
  int subscription_ = -1;
};
