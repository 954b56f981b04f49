#pragma once
// How the remote server listens and the limits it holds every client to.
#include <QHostAddress>
#include <QString>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/mount_profile.h"

struct RemoteSettings {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8080;  // 0: any free port (tests).
  std::string token;
  // Origins besides the server's own whose pages may open the WebSocket,
  // e.g. "https://panel.example.org" for a TLS reverse proxy.
  std::vector<QString> allowedOrigins;
  // The mount the panel moves, if a profile says: the page's captions follow it.
  std::optional<MountProfile> mount;

  std::size_t maxHead = std::size_t{8} * 1024;         // Request line and headers.
  std::size_t maxBody = std::size_t{64} * 1024;        // Request bodies and WebSocket messages.
  int maxConnections = 64;                             // TCP connections at once, WebSockets included.
  double callsPerSecond = 30;                          // Per connection, refilled continuously...
  double callBurst = 60;                               // ...up to this many at once.
  std::chrono::milliseconds idleTimeout{30000};        // HTTP: no answer but refusals for this long.
  std::chrono::milliseconds authTimeout{10000};        // WebSocket: the token must come within this.
  std::chrono::milliseconds pingInterval{20000};       // WebSocket: pings to a quiet client...
  std::chrono::milliseconds socketIdleTimeout{60000};  // ...closed with no message nor pong within this.
  qint64 sendBufferLimit = qint64{256} * 1024;  // Bytes queued to one client before its notifications merge.

  // What one client can make the server hold is bounded, whatever it sends
  // and however slowly it reads; so is the whole server (memoryCeiling()).
  // Bytes written to one client and not yet taken by it: answers,
  // notifications and the pongs to its pings. Over this an HTTP connection
  // is read no further until its answers drain, and a WebSocket is closed.
  qint64 maxUnsent = qint64{512} * 1024;
  // HTTP: refusals (401, 403, 404, 405, 421, ...) a connection that has not
  // shown the token is given; the last of them closes it. A page loading
  // its files meets at most one (a missing icon).
  int refusalsWithoutToken = 4;

  // The most all clients together can make the server hold, in bytes:
  // maxConnections (more are refused with 503) at their caps at once. Per
  // connection: the unread request (head and body), the message being
  // decoded (as bytes, text and JSON: three copies of at most maxBody), and
  // the unsent bytes, which may pass maxUnsent by one answer or one read of
  // pongs (the largest answer, 32 `panel` calls, is about 125 KiB: twice
  // maxUnsent is ample). With the figures above: 64 x (8 + 64 + 192 + 1024)
  // KiB = 80.5 MiB (docs/api.md, beside what bench/remote_run measures).
  qint64 memoryCeiling() const {
    return qint64{maxConnections} * (static_cast<qint64>(maxHead + 4 * maxBody) + 2 * maxUnsent);
  }
};

// Reads "ADDR:PORT", "[IPv6]:PORT" or "PORT" (loopback). False, with `error`
// set, when the address or port is not valid.
bool ParseServeAddress(const std::string& text, QHostAddress& address, quint16& port, std::string& error);
