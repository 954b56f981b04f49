// The remote server over real sockets on 127.0.0.1, driven against a fake
// PanelAccess: the token, Host and Origin checks, the limits, the error
// codes on a live connection, and notifications to many and slow clients.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <memory>

#include "tests/remote/remote_server_fixture.h"

namespace {

// The page, its script, the layout and the pictures answer 200 with no Authorization header at
// all. The page's head must carry a Content-Security-Policy and a no-referrer policy.
TEST_F(RemoteServerTest, PageFilesNeedNoToken) {
  start();
  const RawResponse page = RawRequest(port, get("/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("app.js"), std::string::npos);
  EXPECT_NE(page.head.find("Content-Security-Policy"), std::string::npos);
  EXPECT_NE(page.head.find("Referrer-Policy: no-referrer"), std::string::npos);
  EXPECT_EQ(RawRequest(port, get("/app.js")).status, 200);
  EXPECT_EQ(RawRequest(port, get("/layout.json")).status, 200);
  const RawResponse picture = RawRequest(port, get("/pictures/stop_sign.png"));
  EXPECT_EQ(picture.status, 200);
  EXPECT_TRUE(picture.body.starts_with("\x89PNG"));
  // A path that climbs out of the pictures folder with ".." is answered 404, as is /token, so the
  // token is never served as a page file.
  EXPECT_EQ(RawRequest(port, get("/pictures/../index.png")).status, 404);
  EXPECT_EQ(RawRequest(port, get("/token")).status, 404);
}

TEST_F(RemoteServerTest, NoTokenNothingMoves) {
  start();
  // Four ways to get it wrong: no header, a wrong bearer, the right token under the Basic scheme,
  // and the token missing its first character. Each is refused the same way.
  for (const std::string& headers :
       {std::string(), std::string("Authorization: Bearer wrong\r\n"),
        "Authorization: Basic " + kToken + "\r\n", "Authorization: Bearer " + kToken.substr(1) + "\r\n"}) {
    const RawResponse refused = RawRequest(port, post(clickB, headers));
    EXPECT_EQ(refused.status, 401) << headers;
    EXPECT_NE(refused.head.find("WWW-Authenticate: Bearer"), std::string::npos);
    // The refusal must not echo the token: the body may not contain even its first 16 characters.
    EXPECT_EQ(refused.body.find(kToken.substr(0, 16)), std::string::npos);
  }
  // No refused request reached the panel. Then the correct bearer gives exactly one recorded call.
  EXPECT_TRUE(access.calls.empty());
  const RawResponse done = RawRequest(port, post(clickB, bearer));
  EXPECT_EQ(done.status, 200);
  EXPECT_NE(done.body.find(R"("result":"done")"), std::string::npos);
  EXPECT_EQ(access.calls.size(), 1u);
}

TEST_F(RemoteServerTest, RefusedRequestsAndTheServerGoesOn) {
  start();
  // The head promises 70000 bytes and no body follows. The server must answer from the head alone,
  // or this request would hang until RawRequest's wait runs out.
  const std::string oversize =
      "POST /api/rpc HTTP/1.1\r\n" + host() + bearer + "Content-Length: 70000\r\n\r\n";
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {oversize, 413},  // Refused on the header alone: the body is never sent.
      {"GET / HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port) + "\r\n\r\n", 421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 421},
      {post(clickB, bearer + "Origin: http://evil.example\r\n"), 403},
      {get("/api/rpc", bearer), 405},
      {get("/api/ws"), 400},
      {get("/nothing"), 404},
      {"POST /api/rpc HTTP/1.1\r\n" + host() + "Transfer-Encoding: chunked\r\n\r\n", 501},
      {get("/", "X-Long: " + std::string(9000, 'a') + "\r\n"), 431},
      {"GARBAGE\r\n\r\n", 400},
  };
  // Each case goes on a fresh connection. The failure message shows the first 70 characters of the
  // request so the failing case can be told apart.
  for (const auto& c : cases)
    EXPECT_EQ(RawRequest(port, c.request).status, c.status) << c.request.substr(0, 70);
  // Every one of the ten refusals stopped before the panel.
  EXPECT_TRUE(access.calls.empty());
  // Bad JSON and bad UTF-8 are JSON-RPC errors on a 200, and the next call works.
  EXPECT_NE(RawRequest(port, post("{nope", bearer)).body.find("-32700"), std::string::npos);
  EXPECT_NE(RawRequest(port, post("\"\xc3\x28\"", bearer)).body.find("-32700"), std::string::npos);
  // The same click with no "id" is a notification. Over HTTP it is answered 204, and the next
  // ordinary call still gets its 200.
  EXPECT_EQ(RawRequest(port, post(R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"}})", bearer))
                .status,
            204);
  EXPECT_EQ(RawRequest(port, post(clickB, bearer)).status, 200);
}

TEST_F(RemoteServerTest, WebSocketOriginCheckedBeforeTheUpgrade) {
  RemoteSettings settings;
  settings.allowedOrigins = {"https://panel.example.org"};
  start(settings);
  // The server's own address and port count as an allowed Origin next to the configured one, as
  // the 101 on the fifth case shows.
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {upgrade("/api/ws", "Origin: http://evil.example\r\n"), 403},
      {upgrade("/api/ws", "Origin: null\r\n"), 403},
      {upgrade("/api/ws?token=wrong", own), 401},
      {upgrade("/api/ws", own + "Authorization: Bearer wrong\r\n"), 401},
      {upgrade("/api/ws", own), 101},  // The token may still come as the first message.
      {upgrade("/api/ws?token=" + kToken, "Origin: https://panel.example.org\r\n"), 101},
      {upgrade("/api/ws?token=" + kToken, ""), 101},  // Not a browser: no Origin.
  };
  for (const auto& c : cases)
    EXPECT_EQ(RawRequest(port, c.request).status, c.status) << c.request.substr(0, 120);
  // Neither the refusals nor the accepted upgrades call the panel, since no method was sent.
  EXPECT_TRUE(access.calls.empty());
}

TEST_F(RemoteServerTest, WebSocketTokenAsFirstMessage) {
  start();
  WsPeer peer("http://127.0.0.1:" + QString::number(port));
  ASSERT_TRUE(peer.open(port));
  // The peer opened without a token, so it has to send "auth" before anything else. After that the
  // click is carried out.
  EXPECT_TRUE(peer.call("auth", {{"token", QString::fromStdString(kToken)}})["result"].toBool());
  EXPECT_EQ(peer.call("click", {{"name", "cmd_B"}})["result"].toString(), "done");

  WsPeer stranger;
  ASSERT_TRUE(stranger.open(port));
  // The stranger never authenticated. Its click is answered with kNotAuthorized, and the wait
  // below requires the server to then close that connection.
  const QJsonObject refused = stranger.call("click", {{"name", "cmd_B"}});
  EXPECT_EQ(refused.value("error")["code"].toInt(), rpc_error::kNotAuthorized);
  EXPECT_TRUE(WaitUntil([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }));
  WsPeer guesser;
  ASSERT_TRUE(guesser.open(port));
  const QJsonObject wrong = guesser.call("auth", {{"token", "guess"}});
  EXPECT_EQ(wrong.value("error")["code"].toInt(), rpc_error::kNotAuthorized);
  // The error for a wrong token must not repeat the guessed text.
  EXPECT_FALSE(wrong.value("error")["message"].toString().contains("guess"));
  // Only the authenticated peer's click reached the panel.
  EXPECT_EQ(access.calls.size(), 1u);
}

// Upgrades in flight together, each with or without the token, and some
// whose handshake fails: every WebSocket made keeps what its own upgrade
// carried, whatever order the handshakes finish in.
TEST_F(RemoteServerTest, EachWebSocketKeepsItsOwnUpgradesToken) {
  start();
  enum class Upgrade { WithToken, WithoutToken, FailedHandshake };
  // The mixed order makes the handshakes interleave. With three of each kind, the WithToken
  // entries at positions 1, 5 and 6 give the three calls counted at the end.
  const Upgrade kinds[] = {Upgrade::FailedHandshake, Upgrade::WithToken,       Upgrade::WithoutToken,
                           Upgrade::FailedHandshake, Upgrade::WithoutToken,    Upgrade::WithToken,
                           Upgrade::WithToken,       Upgrade::FailedHandshake, Upgrade::WithoutToken};
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  for (const Upgrade kind : kinds) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->connectToHost("127.0.0.1", port);
    // Every socket is connected and its request written before any answer is read, so all nine
    // upgrades are in flight at once.
    ASSERT_TRUE(WaitUntil([&] { return sockets.back()->state() == QAbstractSocket::ConnectedState; }));
    std::string request = upgrade(kind == Upgrade::WithToken ? "/api/ws?token=" + kToken : "/api/ws", "");
    if (kind == Upgrade::FailedHandshake)  // Passes the server's checks, not the handshake.
      request.replace(request.find("Version: 13"), 11, "Version: 99");
    sockets.back()->write(request.data(), static_cast<qint64>(request.size()));
  }
  std::vector<std::string> answers(std::size(kinds));
  auto readAll = [&] {
    for (std::size_t i = 0; i < sockets.size(); ++i) answers[i] += sockets[i]->readAll().toStdString();
  };
  // Waits until every socket, failed or not, has a complete response head.
  ASSERT_TRUE(WaitUntil([&] {
    readAll();
    return std::all_of(answers.begin(), answers.end(),
                       [](const std::string& a) { return a.find("\r\n\r\n") != std::string::npos; });
  }));
  const QByteArray click = ClientFrame(ws_opcode::kText, clickB.c_str());
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    // Exactly the non-failed kinds get a 101, and only they are sent the masked click frame.
    EXPECT_EQ(answers[i].starts_with("HTTP/1.1 101"), kinds[i] != Upgrade::FailedHandshake)
        << i << answers[i];
    if (kinds[i] != Upgrade::FailedHandshake) sockets[i]->write(click);
  }
  // A socket has been answered once its bytes hold either a "done" result or the kNotAuthorized
  // code.
  auto answered = [&](std::size_t i) {
    return answers[i].find(R"("result":"done")") != std::string::npos ||
           answers[i].find(std::to_string(rpc_error::kNotAuthorized)) != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil([&] {
    readAll();
    for (std::size_t i = 0; i < sockets.size(); ++i)
      if (kinds[i] != Upgrade::FailedHandshake && !answered(i)) return false;
    return true;
  }));
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    if (kinds[i] == Upgrade::FailedHandshake) continue;
    // "done" must appear on exactly the sockets whose own upgrade carried the token. The tokenless
    // ones get kNotAuthorized.
    EXPECT_EQ(answers[i].find(R"("result":"done")") != std::string::npos, kinds[i] == Upgrade::WithToken)
        << i;
  }
  EXPECT_EQ(access.calls.size(), 3u);
}

TEST_F(RemoteServerTest, ErrorsNeverCloseTheWebSocket) {
  start();
  auto peer = subscribed();
  const struct {
    QString message;
    int code;
  } cases[] = {
      {"{nope", rpc_error::kParse},
      {QString(40, '[') + QString(40, ']'), rpc_error::kParse},
      {R"({"jsonrpc":"2.0","id":5})", rpc_error::kInvalidRequest},
      {R"({"jsonrpc":"2.0","method":"fly","id":5})", rpc_error::kUnknownMethod},
      {R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_Z"},"id":5})", rpc_error::kInvalidParams},
      // Near the largest message, which the socket must still hold whole.
      {R"({"jsonrpc":"2.0","method":"fly","pad":")" + QString(65000, 'x') + R"(","id":5})",
       rpc_error::kUnknownMethod},
  };
  for (const auto& c : cases) {
    // Clearing first makes the last message the answer to this case alone.
    peer->messages.clear();
    peer->socket.sendTextMessage(c.message);
    ASSERT_TRUE(WaitUntil([&] { return !peer->messages.empty(); })) << c.message.left(80).toStdString();
    EXPECT_EQ(peer->messages.back().value("error")["code"].toInt(), c.code)
        << c.message.left(80).toStdString();
  }
  // After all six errors, the same connection still answers a normal call.
  EXPECT_EQ(peer->call("show", {{"name", "cmd_B"}}).value("result")["caption"].toString(), "Target B");
}

TEST_F(RemoteServerTest, RateLimitAnswersAndKeepsTheConnection) {
  RemoteSettings settings;
  // With a burst of 3 and one spent on subscribing, 2 calls remain. At 0.5 per second, hardly any
  // refill comes during the test. So of the four calls, the first two pass and the last two are
  // limited.
  settings.callsPerSecond = 0.5;
  settings.callBurst = 3;
  start(settings);
  auto peer = subscribed();  // One call spent.
  int limited = 0;
  for (int i = 0; i < 4; ++i)
    limited += peer->call("panel").value("error")["code"].toInt() == rpc_error::kRateLimited;
  EXPECT_EQ(limited, 2);
  // Being rate limited answers with an error but does not drop the connection.
  EXPECT_EQ(peer->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(RemoteServerTest, TwoClientsSeeAChangeMadeByAThird) {
  start();
  auto first = subscribed(), second = subscribed();
  WsPeer third;
  // The third client sends its token in the query and never subscribes.
  ASSERT_TRUE(third.open(port, "?token=" + QString::fromStdString(kToken)));
  EXPECT_EQ(third.call("click", {{"name", "cmd_B"}})["result"].toString(), "done");
  // The second change comes over HTTP, not the WebSocket. Subscribers must hear about it all the
  // same.
  EXPECT_EQ(
      RawRequest(
          port,
          post(R"({"jsonrpc":"2.0","method":"type","params":{"name":"txt_HB","text":"9"},"id":1})", bearer))
          .status,
      200);
  for (WsPeer* peer : {first.get(), second.get()}) {
    // Each subscriber waits for the txt_HB change and exactly one "port" notification.
    ASSERT_TRUE(WaitUntil([&] { return peer->last.count("txt_HB") && peer->count("port") == 1; }));
    EXPECT_EQ(peer->last["cmd_B"]["color"].toString(), "#ffffff");
    EXPECT_EQ(peer->last["txt_HB"]["text"].toString(), "9");
  }
  // The caller is not subscribed: answers only.
  EXPECT_EQ(third.count("changed"), 0);
}

TEST_F(RemoteServerTest, FatalErrorReachesEveryClient) {
  start();
  auto listener = subscribed();
  WsPeer quiet;
  ASSERT_TRUE(quiet.open(port, "?token=" + QString::fromStdString(kToken)));
  // The quiet peer is connected but never subscribed. The fatal notice must still reach it,
  // carrying the number 999 it was raised with.
  access.emitFatal(999, "Cannot initialize IO library");
  for (WsPeer* peer : {listener.get(), &quiet}) {
    ASSERT_TRUE(WaitUntil([&] { return peer->count("fatal") == 1; }));
    EXPECT_EQ(peer->messages.back().value("params")["number"].toInt(), 999);
  }
}

TEST_F(RemoteServerTest, ConnectionCapAndIdleTimeout) {
  RemoteSettings settings;
  settings.maxConnections = 3;
  settings.idleTimeout = std::chrono::milliseconds(300);
  start(settings);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  // Three bare connections that never send a byte fill the cap of 3.
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<QTcpSocket>());
    held.back()->connectToHost("127.0.0.1", port);
  }
  ASSERT_TRUE(WaitUntil([&] { return server->connectionCount() == 3; }));
  // A fourth connection is answered 503 while the cap is full.
  EXPECT_EQ(RawRequest(port, get("/")).status, 503);
  // Connections that send nothing are closed, and room is made again.
  EXPECT_TRUE(WaitUntil([&] { return server->connectionCount() == 0; }));
  EXPECT_EQ(RawRequest(port, get("/")).status, 200);
}

// A client that completed the handshake and subscribed, then never reads.
std::unique_ptr<QTcpSocket> StalledSubscriber(quint16 port) {
  auto socket = std::make_unique<QTcpSocket>();
  // A 1024-byte read buffer and a 4096-byte receive buffer make the server's writes back up after
  // a few kilobytes.
  socket->setReadBufferSize(1024);  // Qt stops reading; the kernel buffers fill.
  socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
  socket->connectToHost("127.0.0.1", port);
  WaitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; });
  socket->write(
      ("GET /api/ws?token=" + kToken + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
       "Sec-WebSocket-Version: 13\r\n\r\n")
          .c_str());
  // Only the 101 head is consumed. Anything behind it stays unread, and nothing is read after the
  // subscribe.
  WaitUntil([&] { return socket->peek(1024).contains("\r\n\r\n"); });
  socket->read(socket->peek(1024).indexOf("\r\n\r\n") + 4);
  // The subscribe goes out masked as a client frame must be. The test then never reads the socket
  // again.
  socket->write(ClientFrame(ws_opcode::kText, R"({"jsonrpc":"2.0","method":"subscribe","id":1})"));
  return socket;
}

TEST_F(RemoteServerTest, SlowClientNeverHoldsTheControllerBack) {
  RemoteSettings settings;
  settings.sendBufferLimit = qint64{64} * 1024;
  start(settings);
  auto stalled = StalledSubscriber(port);
  auto fast = subscribed();
  ASSERT_TRUE(WaitUntil([&] { return server->webSocketCount() == 2; }));
  // A condition that is never true makes this simply run events for 200 ms.
  WaitUntil([] { return false; }, 200);  // The stalled client's subscribe arrives.
  const std::string padding(2000, 'x');
  // Each of the 3000 changes carries about 2000 bytes of text, roughly 6 MB in all. Running events
  // every 100 changes lets the server write out to the fast client meanwhile.
  for (int i = 0; i < 3000; ++i) {
    access.setText("txt_HB", padding + std::to_string(i));
    access.emitPort(static_cast<std::uint8_t>(i));
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
  // Megabytes were produced; what waits for the stalled client stays near
  // its limit (one message over at most) instead of growing with them.
  EXPECT_LE(server->largestBacklog(), settings.sendBufferLimit + 4096);
  // The fast client must still see the final change, 2999, within 20 seconds.
  ASSERT_TRUE(WaitUntil([&] { return fast->last["txt_HB"]["text"].toString().endsWith("2999"); }, 20000));
  // The stalled client is held at its limit, not disconnected.
  EXPECT_EQ(stalled->state(), QAbstractSocket::ConnectedState);
}

TEST_F(RemoteServerTest, FiftySubscribersAllSeeTheFinalState) {
  start();
  std::vector<std::unique_ptr<WsPeer>> peers;
  peers.reserve(50);
  for (int i = 0; i < 50; ++i) peers.push_back(subscribed());
  // An automation's worth of changes: a field, a lamp, a button and the port.
  for (int tick = 0; tick < 2000; ++tick) {
    access.setText("txt_HB", std::to_string(tick));
    // The lamp alternates each tick. The last tick, 1999, is odd, so D0 ends at 65280, which every
    // peer must show as "#00ff00".
    access.setBack("D0", tick % 2 ? 65280 : 0x80000005);
    // The port value cycles through 1, 2, 4 and 8.
    access.emitPort(static_cast<std::uint8_t>(1 << (tick % 4)));
    if (tick % 50 == 0) QCoreApplication::processEvents();
  }
  // cmd_B changes once, after the loop. Its notification must not be lost behind the 6000 changes
  // before it.
  access.setBack("cmd_B", 65280);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto& p) {
          // Every one of the 50 peers must hold the final text "1999", the final lamp color and
          // the lone cmd_B change. The wait allows 30 seconds for this.
          return p->last["txt_HB"]["text"] == "1999" && p->last["D0"]["color"] == "#00ff00" &&
                 p->last.count("cmd_B") == 1;
        });
      },
      30000));
}

}  // namespace

int main(int argc, char** argv) {
  // The sockets and WaitUntil need a QCoreApplication to run events, so it is made before any test
  // runs.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
