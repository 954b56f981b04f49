#pragma once
// One WebSocket client: JSON-RPC calls in, answers and notifications out.
// Notifications go through a bounded queue that merges what a slow client
// has not taken yet, so nothing the controller does ever waits for a client.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "remote/notification_queue.h"
#include "remote/rate_limiter.h"
#include "remote/rpc_dispatcher.h"

class ConnectionHost;
class QWebSocket;
class WsInputGate;

class WsClient : public QObject, private RpcChannel {
  Q_OBJECT
 public:
  // `gate` watches the socket's reads (ws_input_gate.h) and knows whether
  // the upgrade carried the token. `host` outlives the client.
  WsClient(std::unique_ptr<QWebSocket> socket, WsInputGate& gate, ConnectionHost& host, QObject* parent);
  ~WsClient() override;

  // A change for this client: queued when it is subscribed (a fatal error
  // always, once the client has shown the token), then sent as far as the
  // client keeps up.
  void notify(const QueuedNotification& notification);
  // True while queued notifications or written bytes are still on their way.
  bool hasUnsent() const;
  qint64 backlog() const;
  // This connection's name as a jog's lease holder ("ws-3").
  const std::string& id() const { return id_; }

 private:
  void received(const QString& message);
  bool authenticate(const QString& message);
  void sendNow(const std::string& text);
  void pump();
  void gone();

  bool canSubscribe() const override { return true; }
  void setSubscribed(bool subscribed) override { subscribed_ = subscribed; }
  bool allowCall() override { return limiter_.take(); }
  std::string clientId() const override { return id_; }

  std::unique_ptr<QWebSocket> socket_;
  QPointer<WsInputGate> gate_;  // Goes with the TCP socket.
  ConnectionHost& host_;
  NotificationQueue queue_;
  RateLimiter limiter_;
  QTimer ping_, idle_, auth_;
  bool authenticated_;
  bool subscribed_ = false;
  int pings_ = 0;  // Pings sent; each carries its number, and only a pong to the latest counts.
  bool closed_ = false;
  std::string id_;
};
