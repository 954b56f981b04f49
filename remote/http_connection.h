#pragma once
// One TCP connection until it closes or becomes a WebSocket: reads requests
// within the server's limits, checks Host, Origin and the token, and answers
// them one at a time (a click may take a while; later requests wait).
#include <QObject>
#include <QTimer>
#include <string>

#include "remote/http_request.h"
#include "remote/http_response.h"
#include "remote/rate_limiter.h"
#include "remote/rpc_dispatcher.h"

class ConnectionHost;
class QTcpSocket;

class HttpConnection : public QObject, private RpcChannel {
  Q_OBJECT
 public:
  // Takes ownership of `socket`; `host` outlives it.
  HttpConnection(QTcpSocket* socket, ConnectionHost& host, QObject* parent);
  // Bytes answered and not yet taken by the client.
  qint64 backlog() const;

 private:
  void readRequests();
  // Answers one complete request; false when the connection is done with.
  bool answer(const HttpRequestHead& head, const std::string& body);
  HttpResponse route(const HttpRequestHead& head, const std::string& body);
  HttpResponse rpc(const HttpRequestHead& head, const std::string& body);
  // Checks an upgrade; hands the socket on and returns true when it passes.
  bool upgradeChecked(const HttpRequestHead& head, HttpResponse& refusal);
  // Charges a refusal to the client; sets its `close` once the client has
  // spent what it may.
  void chargeRefusal(HttpResponse& refusal);
  void send(const HttpResponse& response);
  void drained();
  void closeWhenSent();
  void gone();

  bool canSubscribe() const override { return false; }
  void setSubscribed(bool) override {}
  bool allowCall() override { return limiter_.take(); }

  QTcpSocket* socket_;
  ConnectionHost& host_;
  QTimer idle_;
  RateLimiter limiter_;
  bool closed_ = false;           // The peer went or the connection was closed.
  bool authenticated_ = false;    // A call on it carried the token.
  int refusals_ = 0;              // Refusals answered while not authenticated.
  bool waitingForDrain_ = false;  // Not read until the client takes its answers.
};
