/*
 * Runs the flood measurements. ServerProgram starts the headless panel with its own temporary
 * config and state folders, then reads its port from standard error and its token from the token
 * file. RunFlood opens many FloodConnection objects that write pings or RPC calls while reading
 * almost nothing back, and samples the server's VmRSS every 50 ms. ServesPage then checks that the
 * server still answers. Everything runs on the caller's thread through waitFor, which turns the Qt
 * event loop, so a QCoreApplication must already exist.
 */
#include "tests/remote/remote_flood.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {
// Runs events until `done` or `ms` pass; true when done.
template <class Done>
bool waitFor(Done done, int ms) {
  // Checks done before each turn, so a condition that is already true returns at once without
  // processing any events. The deadline is checked only between turns.
  QElapsedTimer clock;
  clock.start();
  QTimer wake;  // Wakes the wait even when no socket event comes.
  wake.start(5);
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

constexpr qint64 kChunk = qint64{16} * 1024;        // Written at a time...
constexpr qint64 kClientQueue = qint64{64} * 1024;  // ...while the client's own queue is below this.

// Masked ping frames with the longest payload a control frame may carry, so
// each pong is as large as it can be.
QByteArray pingFrames() {
  QByteArray frame;
  // 0x89 marks a final ping frame, and 0x80|125 sets the mask bit with the 125-byte length. The
  // 4-byte masking key follows, and each payload byte is 'p' XORed with the key byte at i % 4. The
  // frame is 2 + 4 + 125 = 131 bytes.
  frame.append(char(0x89)).append(char(0x80 | 125)).append("\x01\x02\x03\x04", 4);
  for (int i = 0; i < 125; ++i) frame.append(char('p' ^ "\x01\x02\x03\x04"[i % 4]));
  QByteArray chunk;
  while (chunk.size() < kChunk) chunk += frame;
  return chunk;
}

// `panel` answers with every element: the most the server writes per call.
QByteArray callRequests(quint16 port, const QString& token) {
  const QByteArray body = R"({"jsonrpc":"2.0","method":"panel","id":1})";
  QByteArray request = "POST /api/rpc HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
  // An empty token leaves this header out, which is how the no-token cases are built.
  if (!token.isEmpty()) request += "Authorization: Bearer " + token.toLatin1() + "\r\n";
  request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  QByteArray chunk;
  while (chunk.size() < kChunk) chunk += request;
  return chunk;
}

// Every connection of one RunFlood shares this by reference, and RunFlood reads it after all of
// them are gone.
struct Counters {
  long opened = 0;
  qint64 sent = 0;
};

// One connection that floods until stopped, and opens again when the server
// closes it.
class FloodConnection : public QObject {
 public:
  FloodConnection(quint16 port, const FloodCase& flood, const QString& token, Counters& counters)
      : port_(port), flood_(flood), token_(token), counters_(counters) {
    // The chunk is built once per connection and written unchanged after every reopen.
    chunk_ = flood.kind == FloodKind::Pings ? pingFrames() : callRequests(port, flood.withToken ? token : "");
    reopen_.setSingleShot(true);
    // Every reopen goes through this single-shot timer, so open never runs inside the old socket's
    // own signal handler.
    connect(&reopen_, &QTimer::timeout, this, &FloodConnection::open);
    open();
  }
  ~FloodConnection() override { stop(); }

  // Sets stopped_ first so that open and pump do nothing afterwards. It detaches the socket's
  // signals before abort, so the disconnected signal that abort raises schedules no reopen.
  void stop() {
    stopped_ = true;
    if (socket_) {
      socket_->disconnect(this);
      socket_->abort();
    }
  }

 private:
  void open() {
    if (stopped_) return;
    if (socket_) {
      socket_->disconnect(this);
      // release hands the old socket to deleteLater instead of deleting it here, and disconnect
      // keeps any event it still delivers from reaching this object.
      socket_.release()->deleteLater();
    }
    socket_ = std::make_unique<QTcpSocket>();
    flooding_ = false;
    // Counts every attempt, including ones that are refused or never connect.
    ++counters_.opened;
    // Reads nothing past the first 4 KiB: what the server writes stays in
    // its own buffers once the kernel's small ones are full.
    socket_->setReadBufferSize(4096);
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    connect(socket_.get(), &QTcpSocket::connected, this, &FloodConnection::connected);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &FloodConnection::answerHead);
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, &FloodConnection::pump);
    // Opened again on the next turn: its signals may still be on the stack.
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { reopen_.start(0); });
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this] {
      // Reopens after 10 ms only when the error left the socket unconnected, as with a refused
      // connection. Errors on a live socket are left to disconnected.
      if (socket_->state() == QAbstractSocket::UnconnectedState) reopen_.start(10);
    });
    socket_->connectToHost("127.0.0.1", port_);
  }

  void connected() {
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    // Pipelined calls need no handshake, so flooding starts at once.
    if (flood_.kind == FloodKind::PipelinedCalls) {
      flooding_ = true;
      pump();
      return;
    }
    // Pings follow the 101, as a client must wait for it.
    const QString query = flood_.withToken ? "?token=" + token_ : QString();
    socket_->write(
        "GET /api/ws" + query.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n");
  }

  void answerHead() {
    if (flooding_ || flood_.kind != FloodKind::Pings) return;
    // peek leaves the bytes in the read buffer, so the 101 and the pongs behind it are never
    // consumed and the 4096-byte buffer stays full.
    const QByteArray head = socket_->peek(4096);
    // An incomplete head waits for the next readyRead.
    if (!head.contains("\r\n\r\n")) return;
    if (!head.startsWith("HTTP/1.1 101")) return;  // Refused: the server closes it.
    flooding_ = true;
    pump();
  }

  // pump is also the bytesWritten slot, so each time the socket drains, it tops the queue back up.
  // From an empty queue it writes four 16506-byte ping chunks, 66024 bytes, just past
  // kClientQueue's 65536, and then stops. sent counts bytes handed to the socket, not bytes the
  // server received.
  void pump() {
    if (!flooding_ || stopped_) return;
    while (socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() < kClientQueue) {
      socket_->write(chunk_);
      counters_.sent += chunk_.size();
    }
  }

  quint16 port_;
  FloodCase flood_;
  QString token_;
  Counters& counters_;
  QByteArray chunk_;
  std::unique_ptr<QTcpSocket> socket_;
  QTimer reopen_;
  // Stays false until the socket connects for calls, or until the 101 arrives for pings. It is
  // reset on each reopen, so pump writes nothing before then.
  bool flooding_ = false;
  bool stopped_ = false;
};
}  // namespace

ServerProgram::ServerProgram(const QString& panel) {
  const QString config = dir_.path() + "/config", state = dir_.path() + "/state";
  process_.setProgram(panel);
  // Port 0 lets the program pick a free port, which it reports on standard error. The token file
  // sits in the temporary config folder.
  process_.setArguments({"--headless", "--serve", "127.0.0.1:0", "--token-file", config + "/token"});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("XDG_STATE_HOME", state);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "INVOCATION_ID", "QT_QPA_PLATFORM"})
    env.remove(name);
  process_.setProcessEnvironment(env);
  process_.start();
  waitFor(
      [&] {
        output_ += QString::fromUtf8(process_.readAllStandardError());
        const qsizetype line = output_.indexOf("web panel at");
        // Stops at the first complete line after "web panel at", or when the program has exited,
        // or after 15 s.
        return (line >= 0 && output_.indexOf('\n', line) > line) || process_.state() == QProcess::NotRunning;
      },
      15000);
  const qsizetype at = output_.indexOf("http://127.0.0.1:");
  // Without a URL, port_ stays 0, so started() reports failure.
  if (at < 0) return;
  const qsizetype from = at + 17;
  port_ = static_cast<quint16>(output_.mid(from, output_.indexOf('/', from) - from).toUInt());
  QFile file(config + "/token");
  // A missing or unreadable token file leaves token_ empty, which also makes started() false.
  if (file.open(QIODevice::ReadOnly)) token_ = QString::fromLatin1(file.readAll()).trimmed();
}

QString ServerProgram::diagnostics() {
  output_ += QString::fromUtf8(process_.readAllStandardError());
  return output_;
}

ServerProgram::~ServerProgram() {
  process_.terminate();
  // Gives the program 5 s to end after terminate before killing it, then up to 2 s more to finish.
  if (!process_.waitForFinished(5000)) process_.kill();
  process_.waitForFinished(2000);
}

long ResidentKiB(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  // The file is read word by word, so the number right after "VmRSS:" is the value in kB. A
  // missing process or field gives -1.
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  return -1;
}

FloodFigures RunFlood(const ServerProgram& server, const FloodCase& flood, int connections,
                      int milliseconds) {
  FloodFigures figures;
  // A condition that is never true makes waitFor run the event loop for the full time.
  waitFor([] { return false; }, 300);  // The program settles after start.
  figures.beforeKiB = ResidentKiB(server.pid());
  figures.peakKiB = figures.beforeKiB;
  Counters counters;
  std::vector<std::unique_ptr<FloodConnection>> clients;
  clients.reserve(static_cast<std::size_t>(connections));
  for (int i = 0; i < connections; ++i)
    clients.push_back(std::make_unique<FloodConnection>(server.port(), flood, server.token(), counters));
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout,
                   [&] { figures.peakKiB = std::max(figures.peakKiB, ResidentKiB(server.pid())); });
  sample.start(50);
  waitFor([] { return false; }, milliseconds);
  sample.stop();
  // One last sample, because the 50 ms timer may have missed the end of the flood.
  figures.peakKiB = std::max(figures.peakKiB, ResidentKiB(server.pid()));
  // Destroying the connections aborts their sockets and ends the flood. The after figure is read 1
  // s later.
  clients.clear();
  waitFor([] { return false; }, 1000);
  figures.afterKiB = ResidentKiB(server.pid());
  figures.opened = counters.opened;
  figures.sentMiB = static_cast<double>(counters.sent) / (1024.0 * 1024.0);
  return figures;
}

std::string Describe(const FloodCase& flood, const FloodFigures& figures) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: server RSS %.1f MiB before, peak %.1f MiB (+%.1f), %.1f MiB after; %ld connections "
                "opened, %.0f MiB sent",
                flood.name, static_cast<double>(figures.beforeKiB) / 1024.0,
                static_cast<double>(figures.peakKiB) / 1024.0,
                static_cast<double>(figures.peakKiB - figures.beforeKiB) / 1024.0,
                static_cast<double>(figures.afterKiB) / 1024.0, figures.opened, figures.sentMiB);
  // snprintf cuts the line short if it would pass 255 characters.
  return line;
}

bool ServesPage(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  // Returns false when no connection is made within 5 s.
  if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) return false;
  socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
               "\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  waitFor(
      [&] {
        answer += socket.readAll();
        // 12 bytes are enough to hold "HTTP/1.1 200". A closed connection ends the wait early with
        // whatever has arrived.
        return answer.size() >= 12 || socket.state() == QAbstractSocket::UnconnectedState;
      },
      5000);
  return answer.startsWith("HTTP/1.1 200");
}
