#pragma once
// A TCP relay on a free loopback port in front of the test broker, run by the
// test thread's Qt event loop: a mount connects through it, and the test cuts
// the line and holds it down, as a network that drops and comes back would,
// while the broker and the test's own clients stay connected.
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <string>
#include <vector>

class TcpRelay {
 public:
  explicit TcpRelay(int brokerPort);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(server_.serverPort()); }
  // Down: every relayed connection is cut, and new ones are closed as soon
  // as they are accepted. Up: connections are relayed again.
  void setDown(bool down);

 private:
  void accept();

  int brokerPort_;
  bool down_ = false;
  QTcpServer server_;
  std::vector<std::unique_ptr<QTcpSocket>> sockets_;  // Kept until the end: a slot may still run.
};
