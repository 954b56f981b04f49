#pragma once
// What a connection (http_connection.h, ws_client.h) sees of the server it
// came in on, and all it sees: the limits it keeps, the decision on whom to
// answer, the dispatcher that answers calls, and where a checked WebSocket
// upgrade and a WebSocket client's end are handed. RemoteServer implements
// it; a connection knows nothing else of the server.
#include <QtGlobal>

struct RemoteSettings;
class QTcpSocket;
class RequestChecks;
class RpcDispatcher;
class WsClient;

class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;

  // Every connection's limits and timeouts.
  virtual const RemoteSettings& settings() const = 0;
  // A request's Host, Origin and token: answered or refused.
  virtual const RequestChecks& checks() const = 0;
  // Answers the JSON-RPC calls of every transport.
  virtual RpcDispatcher& dispatcher() = 0;
  // Takes a checked upgrade request, the first `headLength` bytes still
  // unread in `socket` and nothing after them, to the WebSocket handshake,
  // with whether the request carried the token. The socket goes with it.
  virtual void upgrade(QTcpSocket* socket, bool authenticated, qint64 headLength) = 0;
  // `client` has gone (or is going): it gets no more notifications.
  virtual void clientGone(WsClient* client) = 0;
};
