#pragma once
// Clients for the server tests, on 127.0.0.1 only, every wait bounded: raw
// HTTP requests, and WebSocket peers that record what they are sent.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <map>
#include <string>
#include <vector>

// Runs events until `done` or `ms` pass; true when done.
template <class Done>
bool WaitUntil(Done done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;  // Wakes the wait below even when no socket event comes.
  wake.start(5);
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

struct RawResponse {
  int status = 0;
  std::string head, body;
};

// Sends `bytes` on a new connection and reads one response.
inline RawResponse RawRequest(quint16 port, const std::string& bytes) {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
  socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
  std::string all;
  RawResponse response;
  WaitUntil(
      [&] {
        all += socket.readAll().toStdString();
        const std::size_t end = all.find("\r\n\r\n");
        if (end == std::string::npos) return socket.state() == QAbstractSocket::UnconnectedState;
        response.head = all.substr(0, end);
        const std::size_t length = response.head.find("Content-Length: ");
        const std::size_t want =
            length == std::string::npos ? 0 : std::stoul(response.head.substr(length + 16));
        return all.size() >= end + 4 + want || socket.state() == QAbstractSocket::UnconnectedState;
      },
      5000);
  if (all.size() > 12 && all.starts_with("HTTP/1.1 ")) response.status = std::stoi(all.substr(9, 3));
  const std::size_t end = all.find("\r\n\r\n");
  if (end != std::string::npos) response.body = all.substr(end + 4);
  return response;
}

inline std::string Post(const std::string& body, const std::string& extraHeaders = "") {
  return "POST /api/rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + extraHeaders + "\r\n" + body;
}

// A WebSocket frame as a client must send it: masked. Payloads up to 64 KiB.
inline QByteArray ClientFrame(unsigned char opcode, const QByteArray& payload, bool final = true) {
  const char mask[4] = {0x01, 0x02, 0x03, 0x04};
  QByteArray frame;
  frame.append(static_cast<char>((final ? 0x80 : 0x00) | opcode));
  if (payload.size() <= 125) {
    frame.append(static_cast<char>(0x80 | payload.size()));
  } else {
    frame.append(static_cast<char>(0x80 | 126));
    frame.append(static_cast<char>(payload.size() >> 8)).append(static_cast<char>(payload.size() & 0xff));
  }
  frame.append(mask, 4);
  for (qsizetype i = 0; i < payload.size(); ++i) frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
  return frame;
}
namespace ws_opcode {
inline constexpr unsigned char kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;
}

// The opcodes of the frames a server sent (unmasked), in order.
inline std::vector<int> ServerOpcodes(const QByteArray& bytes) {
  std::vector<int> opcodes;
  qsizetype at = 0;
  while (at + 2 <= bytes.size()) {
    qsizetype length = static_cast<unsigned char>(bytes[at + 1]) & 0x7f, head = 2;
    if (length == 126) {
      if (at + 4 > bytes.size()) break;
      length = (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
      head = 4;
    }
    opcodes.push_back(static_cast<unsigned char>(bytes[at]) & 0x0f);
    at += head + length;
  }
  return opcodes;
}

// A WebSocket over a bare TCP socket: sends any frame, and keeps every byte
// the server sends after the 101, or (not reading) leaves them unread.
class RawWebSocket {
 public:
  // Opens /api/ws`query`; true once the 101 came. A client that does not
  // read takes the 101 and nothing more.
  bool open(quint16 port, const std::string& query, bool reading = true) {
    if (!reading) {
      socket.setReadBufferSize(1024);
      socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    socket.connectToHost("127.0.0.1", port);
    WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    const std::string request =
        "GET /api/ws" + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    WaitUntil([&] { return socket.peek(1024).contains("\r\n\r\n") || closed(); }, 5000);
    const QByteArray head = socket.peek(1024);
    socket.read(head.indexOf("\r\n\r\n") + 4);
    return head.startsWith("HTTP/1.1 101");
  }
  void send(const QByteArray& frame) { socket.write(frame); }
  bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
  // What the server sent since the 101 (reading clients).
  const QByteArray& received() {
    all += socket.readAll();
    return all;
  }

  QTcpSocket socket;
  QByteArray all;
};

class WsPeer : public QObject {
 public:
  explicit WsPeer(const QString& origin = {}) : socket(origin) {
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
      const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
      messages.push_back(message);
      if (message["method"] == "changed")
        last[message["params"]["name"].toString()] = message["params"].toObject();
    });
  }

  bool open(quint16 port, const QString& query = {}) {
    bool ended = false;
    const auto connection = connect(&socket, &QWebSocket::disconnected, this, [&ended] { ended = true; });
    socket.open(QUrl("ws://127.0.0.1:" + QString::number(port) + "/api/ws" + query));
    WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || ended; }, 5000);
    disconnect(connection);
    return socket.state() == QAbstractSocket::ConnectedState;
  }

  QJsonObject call(const QString& method, const QJsonObject& params = {}) {
    const int id = nextId++;
    QJsonObject request{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}, {"id", id}};
    socket.sendTextMessage(QJsonDocument(request).toJson(QJsonDocument::Compact));
    return answer(id);
  }
  QJsonObject answer(int id) {
    QJsonObject found;
    WaitUntil(
        [&] {
          for (const QJsonObject& m : messages)
            if (m.contains("id") && m["id"].toInt() == id) found = m;
          return !found.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return found;
  }
  int count(const QString& method) const {
    int n = 0;
    for (const QJsonObject& m : messages) n += m["method"] == method ? 1 : 0;
    return n;
  }

  QWebSocket socket;
  std::vector<QJsonObject> messages;
  std::map<QString, QJsonObject> last;  // The latest "changed" params per element.
  int nextId = 1;
};
