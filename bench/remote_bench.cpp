// Figures of the remote server, printed, never asserted (bench/remote_run):
//   remote_bench latency N         click-to-port-write through the WebSocket, p50/p99
//   remote_bench calls SECONDS     calls per second through POST /api/rpc, one keep-alive connection
//   remote_bench ticks PANEL CLIENTS SECONDS
//                                  step-tick deviation of the headless program with CLIENTS subscribers
//   remote_bench idle PANEL SECONDS   the headless server's CPU while nobody calls
//   remote_bench flood PANEL SECONDS CONNECTIONS
//                                  the headless server's memory while clients that never read flood it
// The first two run the server in this process on the headless rig (its
// limits raised so the server, not the rate limit, is measured); the last
// three run the program itself on 127.0.0.1.
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "remote/remote_server.h"
#include "tests/remote/remote_flood.h"

namespace {
// A token of 64 repeated characters, given to the in-process server and sent back by the clients
// in latency and calls.
const std::string kToken(64, 'b');

template <class Done>
bool waitUntil(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  // This 1 ms repeating timer wakes WaitForMoreEvents, so done() and the deadline are checked at
  // least every millisecond even when nothing else happens.
  wake.start(1);
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Nearest rank by truncation: for 200 values, p 0.5 picks index 100 and p 0.99 picks index 198; p
// 1 is clamped to the last value, and an empty set gives 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Port 0 lets the system pick a free port, read back later through server->port(); the call limits
// of 1e9 keep rate limiting out of the figures. If the server fails to start, the whole process
// exits.
std::unique_ptr<RemoteServer> inProcess(HeadlessRig& rig) {
  RemoteSettings settings;
  settings.port = 0;
  settings.token = kToken;
  settings.callsPerSecond = 1e9;
  settings.callBurst = 1e9;
  auto server = std::make_unique<RemoteServer>(rig.access, settings);
  std::string error;
  if (!server->start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return server;
}

// Builds a JSON-RPC 2.0 request; method and name are pasted in as they are, with no JSON escaping.
QString call(const QString& method, const QString& name, int id) {
  return QString(R"({"jsonrpc":"2.0","method":"%1","params":{"name":"%2"},"id":%3})")
      .arg(method, name)
      .arg(id);
}

// Each round clicks cmd_ENERGIZE and waits for its result, then times Image_STOP until a port
// notification arrives. Ids 2i+1 and 2i+2 keep every request's id distinct, and rounds with no
// port write within 1 s are left out, so the printed count can fall below N.
int latency(int count) {
  HeadlessRig rig;
  rig.start();
  auto server = inProcess(rig);
  QWebSocket client;
  int ports = 0, answers = 0;
  // Replies are classified by substring, not parsed; a message holding both strings counts toward
  // both.
  QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) {
    if (text.contains(R"("method":"port")")) ++ports;
    if (text.contains(R"("result")")) ++answers;
  });
  client.open(QUrl("ws://127.0.0.1:" + QString::number(server->port()) +
                   "/api/ws?token=" + QString::fromStdString(kToken)));
  waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000);
  // Without this subscription the server pushes no port notifications, so ports never rises and
  // every round waits out its second.
  client.sendTextMessage(R"({"jsonrpc":"2.0","method":"subscribe","id":0})");
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    // Energize writes nothing by itself; the stop picture then writes 0 at once.
    const int answered = answers;
    client.sendTextMessage(call("click", "cmd_ENERGIZE", 2 * i + 1));
    waitUntil([&] { return answers > answered; }, 1000);
    // The port count is read before the clock starts, so a write already counted cannot end the
    // timed wait.
    const int before = ports;
    QElapsedTimer clock;
    clock.start();
    client.sendTextMessage(call("click", "Image_STOP", 2 * i + 2));
    if (waitUntil([&] { return ports > before; }, 1000))
      micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
  }
  std::printf(
      "remote: click-to-port-write latency through the WebSocket on loopback (%zu clicks): p50 %.0f us, p99 "
      "%.0f us\n",
      micros.size(), percentile(micros, 0.5), percentile(micros, 0.99));
  return 0;
}

// Sends the same POST again only after the previous answer has been read in full, so the figure
// counts sequential round trips on one connection.
int calls(int seconds) {
  HeadlessRig rig;
  rig.start();
  auto server = inProcess(rig);
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", server->port());
  waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
  const QByteArray body = call("show", "txt_actual_v", 1).toUtf8();
  const QByteArray request =
      "POST /api/rpc HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) +
      "\r\nAuthorization: Bearer " + QByteArray::fromStdString(kToken) +
      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  QElapsedTimer clock;
  clock.start();
  long answered = 0;
  QByteArray received;
  // The loop checks the deadline only between calls, so the last call may finish after it.
  while (clock.elapsed() < seconds * 1000LL) {
    socket.write(request);
    // One answer: its head, then its Content-Length body.
    waitUntil(
        [&] {
          received += socket.readAll();
          // The head ends at the first blank line. Content-Length's value starts 16 characters
          // after the label. For example, a head ending at offset 100 with length 40 needs 144
          // bytes before those are dropped and the next answer starts at 0.
          const qsizetype end = received.indexOf("\r\n\r\n");
          if (end < 0) return false;
          const qsizetype at = received.indexOf("Content-Length: ");
          const qsizetype length = received.mid(at + 16, received.indexOf("\r\n", at) - at - 16).toLongLong();
          if (received.size() < end + 4 + length) return false;
          received.remove(0, end + 4 + length);
          return true;
        },
        5000);
    // Counted whether the wait ended with a full answer or after its 5 s.
    ++answered;
  }
  std::printf("remote: calls per second through POST /api/rpc (show, one keep-alive connection): %.0f\n",
              static_cast<double>(answered) * 1000.0 / static_cast<double>(clock.elapsed()));
  return 0;
}

// Starts the headless program; its port and token from the address it prints.
// Its token and its state go to a folder of its own, removed with it: the
// automation run here must not become the user's targets at the next start.
struct Program {
  // A temporary folder deleted together with this object; it holds the child's config and state.
  QTemporaryDir home;
  QProcess process;
  quint16 port = 0;
  QString token;
  Program(const QString& panel, const QStringList& extra) {
    if (!home.isValid()) {
      std::fprintf(stderr, "remote_bench: cannot make a temporary folder: %s\n",
                   home.errorString().toLocal8Bit().constData());
      std::exit(1);
    }
    process.setProgram(panel);
    process.setArguments(QStringList{"--headless", "--serve", "127.0.0.1:0"} + extra);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_STATE_HOME", home.filePath("state"));
    // The child starts with no DISPLAY variable.
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.start();
    QString text;
    waitUntil(
        [&] {
          text += QString::fromUtf8(process.readAllStandardError());
          return text.contains("#token=") && text.endsWith('\n');
        },
        10000);
    const qsizetype at = text.indexOf("127.0.0.1:");
    port = static_cast<quint16>(text.mid(at + 10, text.indexOf('/', at) - at - 10).toUInt());
    token = text.mid(text.indexOf("#token=") + 7).trimmed();
  }
  // Terminates the child and waits up to 3 s for it to exit; ticks has already done this once, and
  // doing it again on a finished process is harmless.
  ~Program() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

// Opens CLIENTS subscribed WebSockets, then a separate driver sets B's vertical target to 30000,
// the cycle count to 100 and the delay to 0, and clicks cmd_B. After SECONDS it stops the program
// and measures step periods from the trace.
int ticks(const QString& panel, int clients, int seconds) {
  const QTemporaryDir scratch;  // The trace, removed at the end.
  const QString trace = scratch.filePath("ticks.vcd");
  Program program(panel, {"--trace", trace});
  std::vector<std::unique_ptr<QWebSocket>> sockets;
  long notifications = 0;
  for (int i = 0; i < clients; ++i) {
    sockets.push_back(std::make_unique<QWebSocket>());
    QWebSocket* s = sockets.back().get();
    // Every text message on every subscriber, including the subscribe replies, adds to one shared
    // count.
    QObject::connect(s, &QWebSocket::textMessageReceived, [&](const QString&) { ++notifications; });
    s->open(QUrl("ws://127.0.0.1:" + QString::number(program.port) + "/api/ws?token=" + program.token));
  }
  waitUntil(
      [&] {
        return std::all_of(sockets.begin(), sockets.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
      },
      5000);
  for (auto& s : sockets) s->sendTextMessage(R"({"jsonrpc":"2.0","method":"subscribe","id":1})");
  // An automation of long moves keeps the step tick writing every 50 ms.
  QWebSocket driver;
  driver.open(QUrl("ws://127.0.0.1:" + QString::number(program.port) + "/api/ws?token=" + program.token));
  waitUntil([&] { return driver.state() == QAbstractSocket::ConnectedState; }, 5000);
  for (const auto& [field, value] : {std::pair{"txt_VB", "30000"}, {"txt_CYCLE", "100"}, {"txt_DELAY", "0"}})
    driver.sendTextMessage(
        QString(R"({"jsonrpc":"2.0","method":"type","params":{"name":"%1","text":"%2"},"id":1})")
            .arg(field, value));
  driver.sendTextMessage(call("click", "cmd_B", 2));
  waitUntil([] { return false; }, seconds * 1000);
  // Stopped before the trace is read, so nothing more is written to it during the reading.
  program.process.terminate();
  program.process.waitForFinished(3000);
  // Intervals between the trace's timestamps near the 50 ms grid.
  std::ifstream vcd(trace.toStdString());
  std::string line;
  std::vector<double> deviations;
  // Trace timestamps are taken as microseconds. Only intervals between 25 and 75 ms count: 50.4 ms
  // gives 0.4, while a 100 ms gap from a skipped tick, or short gaps between other records, are
  // dropped.
  long previous = -1;
  while (std::getline(vcd, line)) {
    if (line.empty() || line[0] != '#') continue;
    const long t = std::stol(line.substr(1));
    if (previous >= 0) {
      const double interval = static_cast<double>(t - previous) / 1000.0;
      if (interval > 25 && interval < 75) deviations.push_back(std::abs(interval - 50.0));
    }
    previous = t;
  }
  std::printf(
      "remote: step-tick deviation with %d subscribed clients (%zu ticks, %ld notifications): p50 %.2f ms, "
      "p99 %.2f ms\n",
      clients, deviations.size(), notifications, percentile(deviations, 0.5), percentile(deviations, 0.99));
  return 0;
}

// Skips past the last ')' plus one space, because the command name may contain spaces or
// parentheses. The first field read is then field 3, and fields 14 and 15 (user and system time in
// clock ticks) are summed. An unreadable file gives 0.
long cpuTicks(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

int idle(const QString& panel, int seconds) {
  Program program(panel, {});
  // One second to settle before the measurement starts.
  waitUntil([] { return false; }, 1000);
  const long before = cpuTicks(program.process.processId());
  waitUntil([] { return false; }, seconds * 1000);
  const long after = cpuTicks(program.process.processId());
  // The tick difference is converted to core seconds; for example, 10 ticks over 10 s at 100 ticks
  // a second is 1 %.
  std::printf(
      "remote: headless server's idle CPU over %d s: %.2f %% of one core\n", seconds,
      100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds);
  return 0;
}
// Each flood against a fresh program: its memory before, at the peak and
// after, beside the ceiling the server's limits promise.
int flood(const QString& panel, int seconds, int connections) {
  std::printf("remote: the server's memory ceiling (docs/api.md): %.1f MiB above its own\n",
              static_cast<double>(RemoteSettings{}.memoryCeiling()) / (1024.0 * 1024.0));
  // A new program for each case, so memory left over from one flood does not count toward the
  // next.
  for (const FloodCase& kind : kFloodCases) {
    ServerProgram server(panel);
    if (!server.started()) {
      std::fprintf(stderr, "remote_bench: the program did not start: %s\n", qPrintable(server.diagnostics()));
      return 1;
    }
    const FloodFigures figures = RunFlood(server, kind, connections, seconds * 1000);
    std::printf("remote: %d s flood over %d connections, %s\n", seconds, connections,
                Describe(kind, figures).c_str());
  }
  return 0;
}
}  // namespace

// Defaults: latency 200 clicks, calls 3 s, ticks 0 clients for 20 s, idle 10 s, flood 30 s over 60
// connections. A missing PANEL becomes an empty program path, and an unknown mode prints the usage
// and returns 2.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString mode = args.value(1);
  if (mode == "latency") return latency(args.value(2, "200").toInt());
  if (mode == "calls") return calls(args.value(2, "3").toInt());
  if (mode == "ticks") return ticks(args.value(2), args.value(3, "0").toInt(), args.value(4, "20").toInt());
  if (mode == "idle") return idle(args.value(2), args.value(3, "10").toInt());
  if (mode == "flood") return flood(args.value(2), args.value(3, "30").toInt(), args.value(4, "60").toInt());
  std::fprintf(
      stderr,
      "usage: remote_bench latency N | calls SECONDS | ticks PANEL CLIENTS SECONDS | idle PANEL SECONDS | "
      "flood PANEL SECONDS CONNECTIONS\n");
  return 2;
}
