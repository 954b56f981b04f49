#include "remote/ws_input_gate.h"

#include <QTcpSocket>

namespace {
constexpr unsigned char kWholeTextFrame = 0x81;  // FIN, no extension bits, opcode 1 (text).
constexpr qint64 kLongestFrameHead = 14;         // 2, a 64-bit length and a mask.
}  // namespace

WsInputGate::WsInputGate(QTcpSocket* socket, bool authenticated, qint64 maxUnsent)
    : QObject(socket), socket_(socket), maxUnsent_(maxUnsent), authenticated_(authenticated) {
  connect(socket_, &QTcpSocket::readyRead, this, &WsInputGate::beforeRead);
}

void WsInputGate::framesFollow(qint64 maxFrame) {
  framing_ = true;
  socket_->setReadBufferSize(maxFrame + kLongestFrameHead);
  if (socket_->bytesAvailable() > 0) beforeRead();
}

void WsInputGate::beforeRead() {
  if (socket_->state() != QAbstractSocket::ConnectedState) return;
  // The pongs to what arrived last are written by now: a client that lets
  // them pile up is not reading, and is not kept.
  if (socket_->bytesToWrite() > maxUnsent_) {
    socket_->abort();
    return;
  }
  if (!framing_ || authenticated_ || firstFrameSeen_ || socket_->bytesAvailable() == 0) return;
  char first = 0;
  socket_->peek(&first, 1);
  firstFrameSeen_ = true;
  // Once this frame is read, the client has either shown the token or been
  // closed; nothing after it is read before that.
  if (static_cast<unsigned char>(first) != kWholeTextFrame) socket_->abort();
}
