/*
 * Relays each TCP connection accepted on a loopback port to the broker's port, byte for byte both
 * ways, driven by Qt signals on the test thread. For each client, accept waits up to 5 s for a
 * broker connection and then wires readyRead and disconnected in both directions. setDown aborts
 * every socket and makes accept close new clients at once.
 */
#include "tests/mqtt/tcp_relay.h"

#include <stdexcept>

TcpRelay::TcpRelay(int brokerPort) : brokerPort_(brokerPort) {
  // Port 0 lets the system choose a free port, which url() reports.
  if (!server_.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("the relay cannot listen: " + server_.errorString().toStdString());
  QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
}

TcpRelay::~TcpRelay() {
  // Disconnecting the signals first keeps the relay lambdas, which hold raw socket pointers, from
  // running while sockets_ destroys them.
  for (auto& socket : sockets_) socket->disconnect();
}

void TcpRelay::setDown(bool down) {
  down_ = down;
  if (!down) return;
  for (auto& socket : sockets_) socket->abort();
}

void TcpRelay::accept() {
  while (QTcpSocket* pending = server_.nextPendingConnection()) {
    pending->setParent(nullptr);
    QTcpSocket* client = sockets_.emplace_back(pending).get();
    if (down_) {
      client->abort();
      continue;
    }
    QTcpSocket* broker = sockets_.emplace_back(std::make_unique<QTcpSocket>()).get();
    broker->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(brokerPort_));
    if (!broker->waitForConnected(5000)) {
      client->abort();
      continue;
    }
    const auto relay = [](QTcpSocket* from, QTcpSocket* to) {
      QObject::connect(from, &QTcpSocket::readyRead, [from, to] { to->write(from->readAll()); });
      QObject::connect(from, &QTcpSocket::disconnected, [to] { to->abort(); });
    };
    relay(client, broker);
    relay(broker, client);
    broker->write(client->readAll());  // Whatever came before the broker answered.
  }
}
