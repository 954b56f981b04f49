// The remote server against clients that misbehave on purpose, over real
// sockets on 127.0.0.1: what one client can make it hold stays bounded,
// refusals cost the client, a WebSocket without the token is answered
// nothing before it, connections are given back, a request's length is
// read one way only, and ids come back as sent.
// (tests/remote/remote_flood_test.cpp floods the real program and measures
// its memory.)
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "tests/remote/remote_server_fixture.h"

namespace {

struct Exchange {
  std::vector<int> statuses;  // Of each answer, in order.
  bool closed = false;        // The server closed the connection.
};

// Sends `bytes` on one connection and reads the answers until the server
// closes it, or until `expected` answers came and no close followed soon.
Exchange Pipelined(quint16 port, const std::string& bytes, std::size_t expected) {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
  socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
  Exchange exchange;
  std::string all;
  auto read = [&] {
    all += socket.readAll().toStdString();
    // Whole answers off the front: a head, then its Content-Length body.
    for (std::size_t end; (end = all.find("\r\n\r\n")) != std::string::npos;) {
      const std::size_t length = all.find("Content-Length: ");
      const std::size_t body = length < end ? std::stoul(all.substr(length + 16)) : 0;
      if (all.size() < end + 4 + body) break;
      exchange.statuses.push_back(std::stoi(all.substr(9, 3)));
      all.erase(0, end + 4 + body);
    }
    return socket.state() == QAbstractSocket::UnconnectedState;
  };
  WaitUntil([&] { return read() || exchange.statuses.size() > expected; }, 5000);
  if (!read()) WaitUntil(read, 300);  // A close right after the last answer.
  exchange.closed = read();
  return exchange;
}

std::string times(int count, const std::string& request) {
  std::string all;
  for (int i = 0; i < count; ++i) all += request;
  return all;
}

TEST_F(RemoteServerTest, RefusalsCostTheClient) {
  RemoteSettings settings;
  settings.callsPerSecond = 0.001;  // No refill while the test runs.
  settings.callBurst = 3;
  start(settings);
  const struct {
    const char* what;
    std::string requests;
    std::vector<int> statuses;
    bool closed;
  } cases[] = {
      {"no token: a few refusals, then closed", times(10, post(clickB, "")), {401, 401, 401, 401}, true},
      {"refusals spend the rate limit",
       post(clickB, bearer) + times(5, get("/api/rpc", bearer)),
       {200, 405, 405, 405},
       true},
      // A page loading its files meets one refusal, and keeps its connection.
      {"a page loads", get("/") + get("/favicon.ico") + get("/style.css"), {200, 404, 200}, false},
  };
  for (const auto& c : cases) {
    const Exchange exchange = Pipelined(port, c.requests, c.statuses.size());
    EXPECT_EQ(exchange.statuses, c.statuses) << c.what;
    EXPECT_EQ(exchange.closed, c.closed) << c.what;
  }
  EXPECT_EQ(access.calls.size(), 1u);
}

TEST_F(RemoteServerTest, RefusalsAndUnaskedFramesDoNotKeepAClient) {
  RemoteSettings settings;
  settings.idleTimeout = settings.socketIdleTimeout = std::chrono::milliseconds(400);
  start(settings);
  const std::string wsToken = "?token=" + kToken;
  const struct {
    const char* what;
    unsigned char opcode;  // 0: HTTP, a refused request each time.
  } cases[] = {
      {"HTTP refusals", 0},
      {"pings", ws_opcode::kPing},
      {"pongs nobody asked for", ws_opcode::kPong},
      {"binary messages (refused)", ws_opcode::kBinary},
  };
  for (const auto& c : cases) {
    RawWebSocket ws;
    QTcpSocket http;
    if (c.opcode != 0) {
      ASSERT_TRUE(ws.open(port, wsToken)) << c.what;
    } else {
      http.connectToHost("127.0.0.1", port);
      const std::string shown = post(clickB, bearer);  // Shows the token: refusals do not close it.
      http.write(shown.data(), static_cast<qint64>(shown.size()));
    }
    QTcpSocket& socket = c.opcode != 0 ? ws.socket : http;
    // One every 100 ms, four times within the idle timeout, for up to 4 s.
    const bool closed = WaitUntil(
        [&] {
          if (socket.state() == QAbstractSocket::UnconnectedState) return true;
          socket.readAll();
          if (c.opcode != 0)
            ws.send(ClientFrame(c.opcode, "x"));
          else
            http.write(QByteArray::fromStdString(get("/api/rpc", bearer)));
          WaitUntil([] { return false; }, 100);
          return false;
        },
        4000);
    EXPECT_TRUE(closed) << c.what << " kept the connection open";
  }
}

TEST_F(RemoteServerTest, WebSocketWithoutTheTokenIsAnsweredNothingBeforeIt) {
  start();
  const struct {
    const char* what;
    QByteArray frame;
  } cases[] = {
      {"ping", ClientFrame(ws_opcode::kPing, "are you there")},
      {"pong", ClientFrame(ws_opcode::kPong, "x")},
      {"binary", ClientFrame(ws_opcode::kBinary, "\x01\x02")},
      {"text in fragments", ClientFrame(ws_opcode::kText, R"({"jsonrpc":"2.0",)", /*final=*/false)},
  };
  for (const auto& c : cases) {
    RawWebSocket ws;
    ASSERT_TRUE(ws.open(port, "")) << c.what;
    ws.send(c.frame);
    EXPECT_TRUE(WaitUntil([&] { return ws.closed(); }, 3000)) << c.what << ": still open";
    const std::vector<int> sent = ServerOpcodes(ws.received());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ws_opcode::kPong), 0) << c.what;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ws_opcode::kText), 0) << c.what;
  }
  // After the token, pings are answered.
  RawWebSocket ws;
  ASSERT_TRUE(ws.open(port, ""));
  ws.send(ClientFrame(ws_opcode::kText,
                      QByteArray::fromStdString(R"({"jsonrpc":"2.0","method":"auth","params":{"token":")" +
                                                kToken + R"("},"id":1})")));
  ws.send(ClientFrame(ws_opcode::kPing, "now?"));
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<int> sent = ServerOpcodes(ws.received());
    return std::count(sent.begin(), sent.end(), ws_opcode::kPong) == 1;
  }));
  EXPECT_FALSE(ws.closed());
  EXPECT_TRUE(access.calls.empty());
}

TEST_F(RemoteServerTest, UnreadAnswersAreBounded) {
  RemoteSettings settings;
  settings.maxUnsent = qint64{64} * 1024;
  settings.callsPerSecond = settings.callBurst = 1e9;  // The cap is what is tested, not the rate.
  start(settings);
  const struct {
    const char* what;
    bool webSocket;
    qint64 overshoot;  // What may pass the cap: one answer, or one read of pings.
    bool closed;       // HTTP stops reading; a WebSocket is closed.
  } cases[] = {
      {"HTTP: the largest picture, pipelined", false, qint64{120} * 1024, false},
      {"WebSocket: pings with the token", true, static_cast<qint64>(settings.maxBody) + 16, true},
  };
  for (const auto& c : cases) {
    RawWebSocket ws;
    QTcpSocket& socket = ws.socket;
    QByteArray flood;
    if (c.webSocket) {
      ASSERT_TRUE(ws.open(port, "?token=" + kToken, /*reading=*/false)) << c.what;
      flood = times(400, ClientFrame(ws_opcode::kPing, QByteArray(125, 'p')).toStdString()).c_str();
    } else {
      socket.setReadBufferSize(1024);
      socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
      socket.connectToHost("127.0.0.1", port);
      WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
      flood = QByteArray::fromStdString(times(100, get("/pictures/bench_setup.png")));
    }
    // About 5 MB of answers asked for, 50 KB at a time: more than the
    // kernel's buffers take, so the rest waits in the server.
    qint64 largest = 0;
    for (int round = 0; round < 100 && !ws.closed(); ++round) {
      socket.write(flood);
      WaitUntil([&] { return socket.bytesToWrite() == 0 || ws.closed(); }, 200);
      largest = std::max(largest, server->largestBacklog());
    }
    WaitUntil([&] { return false; }, 300);
    largest = std::max(largest, server->largestBacklog());
    EXPECT_LE(largest, settings.maxUnsent + c.overshoot) << c.what;
    EXPECT_EQ(ws.closed(), c.closed) << c.what;
  }
}

TEST_F(RemoteServerTest, WebSocketsGiveTheirConnectionBack) {
  RemoteSettings settings;
  settings.maxConnections = 2;
  start(settings);
  for (int round = 0; round < 4; ++round) {
    auto peer = subscribed();
    peer->socket.close();
    EXPECT_TRUE(WaitUntil([&] { return server->connectionCount() == 0; }, 3000)) << "round " << round;
  }
  EXPECT_EQ(RawRequest(port, get("/")).status, 200);
}

TEST_F(RemoteServerTest, ContentLengthIsAPlainNumberOrTheConnectionCloses) {
  start();
  // What follows the head would run as a second request were the length read as 0.
  const std::string smuggled = get("/api/rpc", bearer);
  for (const std::string length : {"", "+5", "-1", "0x5", "5 5"}) {
    const std::string request =
        "POST /api/rpc HTTP/1.1\r\n" + host() + bearer + "Content-Length: " + length + "\r\n\r\n" + smuggled;
    const Exchange exchange = Pipelined(port, request, 1);
    EXPECT_EQ(exchange.statuses, std::vector<int>{400}) << "Content-Length: " << length;
    EXPECT_TRUE(exchange.closed) << "Content-Length: " << length;
  }
}

TEST_F(RemoteServerTest, IdsComeBackAsSent) {
  start();
  const std::string big = "12345678901234567890";
  const RawResponse http =
      RawRequest(port, post(R"({"jsonrpc":"2.0","method":"panel","id":)" + big + "}", bearer));
  EXPECT_TRUE(http.body.starts_with(R"({"id":)" + big + ",")) << http.body.substr(0, 60);

  RawWebSocket ws;
  ASSERT_TRUE(ws.open(port, ""));
  ws.send(ClientFrame(ws_opcode::kText,
                      QByteArray::fromStdString(R"({"jsonrpc":"2.0","method":"auth","params":{"token":")" +
                                                kToken + R"("},"id":98765432109876543210})")));
  ws.send(ClientFrame(ws_opcode::kText,
                      QByteArray::fromStdString(R"({"jsonrpc":"2.0","method":"panel","id":-)" + big + "}")));
  EXPECT_TRUE(
      WaitUntil([&] { return ws.received().contains(QByteArray::fromStdString("{\"id\":-" + big + ",")); }));
  EXPECT_TRUE(ws.received().contains(R"({"id":98765432109876543210,"jsonrpc":"2.0","result":true})"));
}

}  // namespace
