// Whom the server answers, without sockets: the Host names a loopback
// server answers to (a page reached through DNS rebinding names its own
// site), the origins whose pages may call, and the token.
#include <gtest/gtest.h>

#include "remote/request_checks.h"

namespace {

RequestChecks Checks(const QHostAddress& address, quint16 port) {
  RemoteSettings settings;
  settings.address = address;
  settings.token = std::string(64, 'k');
  settings.allowedOrigins = {"https://panel.example.org"};
  RequestChecks checks(settings);
  checks.listeningOn(port);
  return checks;
}

TEST(RequestChecks, OnLoopbackOnlyTheServersOwnNamesAndPort) {
  const RequestChecks v4 = Checks(QHostAddress::LocalHost, 8080);
  const RequestChecks v6 = Checks(QHostAddress::LocalHostIPv6, 8080);
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LocalHost:8080", true},
      {"[::1]:8080", true},
      {"panel.example.org", true},  // The reverse proxy's public name.
      {"PANEL.example.org", true},
      {"127.0.0.1", false},  // Port 80.
      {"127.0.0.1:8081", false},
      {"rebound.example:8080", false},
      {"127.0.0.1.rebound.example:8080", false},
      {"panel.example.org:8080", false},
      {"", false},
      {":8080", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:80a", false},
      {"127.0.0.1:1234567", false},
      {"[::1", false},
      {"[::1]8080", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v4.hostAllowed(c.host), c.allowed) << c.host;
    EXPECT_EQ(v6.hostAllowed(c.host), c.allowed) << c.host << " (IPv6)";
  }
  // Off loopback the token is the guard: any Host passes.
  const RequestChecks lan = Checks(QHostAddress("192.168.1.20"), 8080);
  for (const auto& c : cases) EXPECT_TRUE(lan.hostAllowed(c.host)) << c.host;
}

TEST(RequestChecks, OriginsAndToken) {
  const RequestChecks checks = Checks(QHostAddress::LocalHost, 8080);
  const struct {
    const char* origin;
    const char* host;
    bool allowed;
  } origins[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://localhost:8080", "localhost:8080", true},
      {"https://panel.example.org", "127.0.0.1:8080", true},
      {"http://localhost:8080", "127.0.0.1:8080", false},  // Not the origin the Host names.
      {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://panel.example.org", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"null", "127.0.0.1:8080", false},
  };
  for (const auto& c : origins) EXPECT_EQ(checks.originAllowed(c.origin, c.host), c.allowed) << c.origin;

  const std::string token(64, 'k');
  EXPECT_TRUE(checks.tokenMatches(token));
  for (const std::string& wrong : {std::string(), token.substr(1), token + "k", std::string(64, 'K')})
    EXPECT_FALSE(checks.tokenMatches(wrong)) << wrong;
}

}  // namespace
