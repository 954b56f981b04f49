// A call runs to its end before anything else happens on the server: no
// click turns the event loop (EngineAccess waits for the engine's changes
// on a file descriptor, in a library without Qt), and nothing the server
// does inside a call (the click's changes to every subscriber, a fatal
// error flushed at once) turns it either. So no connection is entered again
// in the middle of its own call, nor deleted under it, and it needs no guard
// for either. These tests watch the event loop during every click.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/remote_server_fixture.h"

namespace {

// Every HTTP response body in `bytes`, in order.
std::vector<std::string> ResponseBodies(const std::string& bytes) {
  std::vector<std::string> bodies;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    const std::string head = bytes.substr(at, end - at);
    const std::size_t length = head.find("Content-Length: ");
    const std::size_t size = length == std::string::npos ? 0 : std::stoul(head.substr(length + 16));
    if (bytes.size() < end + 4 + size) break;
    bodies.push_back(bytes.substr(end + 4, size));
    at = end + 4 + size;
  }
  return bodies;
}

class CallTest : public RemoteServerTest {
 protected:
  // Counts each turn of the event loop made while a click runs.
  void watchTheLoop() {
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    for (auto turn : {&QAbstractEventDispatcher::awake, &QAbstractEventDispatcher::aboutToBlock})
      QObject::connect(events, turn, &watcher, [this] { turnsDuringClicks += access.clickDepth > 0; });
  }
  std::string call(int id) const {
    return R"({"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":)" + std::to_string(id) + "}";
  }
  // What a click does while its caller waits for the engine: the caller's
  // next call reaches the server's socket (written and flushed to the
  // kernel, not yet read), a fatal error goes out to every client at once,
  // and time passes, longer than a quiet connection is kept.
  void whileEachClick(int calls, const std::function<void(int)>& send) {
    access.whileClicking = [this, calls, send](std::string_view) {
      const int clicked = static_cast<int>(access.calls.size());
      if (clicked < calls) send(clicked + 1);
      if (clicked == 2) access.emitFatal(999, "Cannot initialize IO library");
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
  }

  QObject watcher;
  int turnsDuringClicks = 0;
};

// A caller sends one call, and each click brings the next on the same
// connection: they are answered in order, one after another.
TEST_F(CallTest, CallsOnOneConnectionRunOneAfterAnother) {
  RemoteSettings settings;
  settings.idleTimeout = std::chrono::milliseconds(40);  // Shorter than a click.
  start(settings);
  auto subscriber = subscribed();
  WsPeer ws;
  ASSERT_TRUE(ws.open(port, "?token=" + QString::fromStdString(kToken)));
  QTcpSocket http;
  http.connectToHost("127.0.0.1", port);
  ASSERT_TRUE(WaitUntil([&] { return http.state() == QAbstractSocket::ConnectedState; }));
  watchTheLoop();
  std::string httpBytes;
  const struct {
    const char* transport;
    std::function<void(int)> send;               // Written and flushed to the kernel.
    std::function<std::vector<int>()> answered;  // The ids answered "done", in order.
  } callers[] = {
      {"http",
       [&](int id) {
         http.write(QByteArray::fromStdString(post(call(id), bearer)));
         http.flush();
       },
       [&] {
         httpBytes += http.readAll().toStdString();
         std::vector<int> ids;
         for (const std::string& body : ResponseBodies(httpBytes)) {
           const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
           if (answer["result"] == "done") ids.push_back(answer["id"].toInt());
         }
         return ids;
       }},
      {"websocket",
       [&](int id) {
         ws.socket.sendTextMessage(QString::fromStdString(call(id)));
         ws.socket.flush();
       },
       [&] {
         std::vector<int> ids;
         for (const QJsonObject& message : ws.messages)
           if (message["result"] == "done") ids.push_back(message["id"].toInt());
         return ids;
       }},
  };
  constexpr int kCalls = 4;
  for (const auto& c : callers) {
    access.calls.clear();
    whileEachClick(kCalls, c.send);
    c.send(1);
    EXPECT_TRUE(WaitUntil([&] { return c.answered().size() == kCalls; })) << c.transport;
    EXPECT_EQ(c.answered(), (std::vector<int>{1, 2, 3, 4})) << c.transport;
  }
  EXPECT_EQ(access.deepestClick, 1);
  EXPECT_EQ(turnsDuringClicks, 0);
  EXPECT_TRUE(WaitUntil([&] { return subscriber->count("fatal") == 2; }));
}

// The caller hangs up while its click runs, and a fatal error is flushed
// to every client meanwhile: the connection learns it has gone during the
// call or after, goes once the call is over, and the server carries on.
TEST_F(CallTest, ACallerThatHangsUpMidCallIsLetGo) {
  start();
  auto subscriber = subscribed();
  watchTheLoop();
  auto hangUpWhileClicking = [this](const std::function<void()>& hangUp) {
    access.calls.clear();
    access.whileClicking = [this, hangUp](std::string_view) {
      hangUp();
      access.emitFatal(999, "Cannot initialize IO library");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
  };
  auto letGo = [this](const char* transport) {
    EXPECT_TRUE(WaitUntil([&] { return access.calls.size() == 1; })) << transport;
    access.whileClicking = nullptr;
    // Only the subscriber is left, and the server still answers.
    EXPECT_TRUE(WaitUntil([&] { return server->connectionCount() == 1; })) << transport;
    EXPECT_EQ(RawRequest(port, post(call(2), bearer)).status, 200) << transport;
  };
  {
    QTcpSocket caller;
    caller.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(WaitUntil([&] { return caller.state() == QAbstractSocket::ConnectedState; }));
    hangUpWhileClicking([&] { caller.abort(); });
    caller.write(QByteArray::fromStdString(post(call(1), bearer)));
    letGo("http");
  }
  {
    WsPeer caller;
    ASSERT_TRUE(caller.open(port, "?token=" + QString::fromStdString(kToken)));
    hangUpWhileClicking([&] { caller.socket.abort(); });
    caller.socket.sendTextMessage(QString::fromStdString(call(1)));
    letGo("websocket");
  }
  EXPECT_EQ(access.deepestClick, 1);
  EXPECT_EQ(turnsDuringClicks, 0);
}

}  // namespace
