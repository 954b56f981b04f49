#pragma once
// How the remote server listens and the limits it holds every client to.
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct RemoteSettings {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8080;  // 0: any free port (tests).
  std::string token;
  // Origins besides the server's own whose pages may open the WebSocket,
  // e.g. "https://panel.example.org" for a TLS reverse proxy.
  std::vector<QString> allowedOrigins;

  std::size_t maxHead = std::size_t{8} * 1024;         // Request line and headers.
  std::size_t maxBody = std::size_t{64} * 1024;        // Request bodies and WebSocket messages.
  int maxConnections = 64;                             // TCP connections at once, WebSockets included.
  double callsPerSecond = 30;                          // Per connection, refilled continuously...
  double callBurst = 60;                               // ...up to this many at once.
  std::chrono::milliseconds idleTimeout{30000};        // HTTP: no complete request for this long.
  std::chrono::milliseconds authTimeout{10000};        // WebSocket: the token must come within this.
  std::chrono::milliseconds pingInterval{20000};       // WebSocket: pings to a quiet client...
  std::chrono::milliseconds socketIdleTimeout{60000};  // ...which must answer something within this.
  qint64 sendBufferLimit = qint64{256} * 1024;  // Bytes queued to one client before its notifications merge.
};

// Reads "ADDR:PORT", "[IPv6]:PORT" or "PORT" (loopback). False, with `error`
// set, when the address or port is not valid.
bool ParseServeAddress(const std::string& text, QHostAddress& address, quint16& port, std::string& error);
