#pragma once
// What comes in on a WebSocket's TCP socket, looked at before the WebSocket
// reads it. Qt answers each ping with a pong by itself, with no signal, so
// this is the one place that can refuse what a client sends at the frame
// level:
//  - a client that does not take what it is sent (answers, notifications,
//    and those pongs) is cut off once that passes the unsent-bytes cap;
//  - a client that has not shown the token may send one whole text
//    message, the token, before anything else: a ping (which would be
//    answered), a fragment, a binary frame or a pong ends the connection.
#include <QObject>

class QTcpSocket;

class WsInputGate : public QObject {
  Q_OBJECT
 public:
  // Watches `socket` as its child. Made before the socket is handed to the
  // WebSocket handshake, so that it sees every read before the WebSocket.
  WsInputGate(QTcpSocket* socket, bool authenticated, qint64 maxUnsent);

  bool authenticated() const { return authenticated_; }
  void setAuthenticated() { authenticated_ = true; }
  // The handshake is answered and frames follow, each at most `maxFrame`
  // bytes: the socket may now buffer one whole frame, and no more.
  void framesFollow(qint64 maxFrame);

 private:
  void beforeRead();

  QTcpSocket* socket_;
  qint64 maxUnsent_;
  bool authenticated_;
  bool framing_ = false;
  bool firstFrameSeen_ = false;
};
