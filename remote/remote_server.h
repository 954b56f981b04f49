#pragma once
// The remote server: the web panel's files, JSON-RPC over HTTP (POST
// /api/rpc) and over a WebSocket (GET /api/ws), and the change stream pushed
// to subscribers. It drives the controller only through PanelAccess and runs
// on the thread that owns it.
//
// One QTcpServer takes every connection: an HttpConnection reads its
// requests, strictly and within limits, and checks a WebSocket upgrade
// (Host, Origin, token) before the socket is handed to a handshake, so a
// refused upgrade never becomes a WebSocket. Each socket gets a handshake
// of its own: the WebSocket made of it is known to be that socket's, and
// so is what the check found (its WsInputGate). A connection sees the
// server only as a ConnectionHost (connection_host.h).
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "control/panel_access.h"
#include "remote/connection_host.h"
#include "remote/remote_settings.h"
#include "remote/request_checks.h"
#include "remote/rpc_dispatcher.h"

class WsClient;

class RemoteServer : public QObject, private ConnectionHost {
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

  // Answers every call; it also holds the notice of a run that ended during
  // a move (setEstimateNotice).
  RpcDispatcher& dispatcher() override { return dispatcher_; }

 private:
  // What the connections see of the server (connection_host.h).
  const RemoteSettings& settings() const override { return settings_; }
  const RequestChecks& checks() const override { return checks_; }
  void upgrade(QTcpSocket* socket, bool authenticated, qint64 headLength) override;
  void clientGone(WsClient* client) override;

  void accept();
  void deliver(const PanelChange& change);

  PanelAccess& access_;
  RemoteSettings settings_;
  RequestChecks checks_;
  RpcDispatcher dispatcher_;
  QTcpServer listener_;
  std::vector<QPointer<WsClient>> clients_;
  // Shared with each connection's ticket, which may outlive the server's
  // members while the server's children are deleted.
  std::shared_ptr<int> connections_ = std::make_shared<int>(0);
  int subscription_ = -1;
};
