#pragma once
// Whom the server answers: a request's Host (on loopback, a page reached
// through DNS rebinding names its own site), its Origin (a page of another
// site) and its token. The same decisions for HTTP calls, WebSocket
// upgrades and a WebSocket's first message.
#include <QHostAddress>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "remote/remote_settings.h"

class RequestChecks {
 public:
  explicit RequestChecks(const RemoteSettings& settings)
      : address_(settings.address), token_(settings.token), allowedOrigins_(settings.allowedOrigins) {}
  // The port the server listens on: the settings may ask for any free one.
  void listeningOn(quint16 port) { port_ = port; }

  // Off loopback the token is the guard and any Host passes. On loopback
  // only the server's own address and port do, or a name a reverse proxy in
  // front passes on (an origin given with --allow-origin).
  bool hostAllowed(const std::string& host) const;
  // True when a page from `origin` may call: the server's own origin as the
  // request's Host names it, or one given with --allow-origin.
  bool originAllowed(const std::string& origin, const std::string& host) const;
  // In constant time (token_file.h).
  bool tokenMatches(std::string_view offered) const;

 private:
  QHostAddress address_;
  std::string token_;
  std::vector<QString> allowedOrigins_;
  quint16 port_ = 0;
};
