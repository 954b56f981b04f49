/*
 * Runs a RemoteServer in front of a FakePanelAccess owned by the fixture, and builds raw HTTP and
 * WebSocket-upgrade request text addressed to the server's port. start must run before any request
 * helper, since port stays 0 until then.
 */
#pragma once
// A RemoteServer on a free port of 127.0.0.1 with a known token, in front
// of a fake PanelAccess, and the requests the server tests send it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "remote/remote_server.h"
#include "tests/remote/fake_panel_access.h"
#include "tests/remote/remote_test_support.h"

inline const std::string kToken(64, 'k');

class RemoteServerTest : public ::testing::Test {
 protected:
  // Whatever settings are passed, the port becomes 0 so the system picks a free one, and the token
  // becomes kToken. Because ASSERT is inside a helper, a failed start returns only from start, and
  // the calling test keeps running.
  void start(RemoteSettings settings = {}) {
    settings.port = 0;
    settings.token = kToken;
    server = std::make_unique<RemoteServer>(access, settings);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
    port = server->port();
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
  std::string get(const std::string& path, const std::string& headers = "") {
    return "GET " + path + " HTTP/1.1\r\n" + host() + headers + "\r\n";
  }
  // Each header in headers must end in CRLF. Content-Length is body.size() in bytes.
  std::string post(const std::string& body, const std::string& headers) {
    return "POST /api/rpc HTTP/1.1\r\n" + host() + "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           headers + "\r\n" + body;
  }
  std::string upgrade(const std::string& target, const std::string& headers) {
    return "GET " + target + " HTTP/1.1\r\n" + host() +
           "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n" +
           headers + "\r\n";
  }
  // Failures here are EXPECTs, so a peer that did not open or subscribe is still returned.
  std::unique_ptr<WsPeer> subscribed(const QString& origin = {}) {
    auto peer = std::make_unique<WsPeer>(origin);
    EXPECT_TRUE(peer->open(port, "?token=" + QString::fromStdString(kToken)));
    EXPECT_TRUE(peer->call("subscribe")["result"].toBool());
    return peer;
  }

  FakePanelAccess access;
  std::unique_ptr<RemoteServer> server;
  quint16 port = 0;
  const std::string bearer = "Authorization: Bearer " + kToken + "\r\n";
  const std::string clickB = R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":1})";
};
