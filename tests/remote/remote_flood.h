#pragma once
// Abuse of the remote server, for the memory test and bench/remote_run: many
// connections on 127.0.0.1, each sending one kind of traffic as fast as the
// server takes it and never reading a byte of what it answers; the headless
// program to aim it at, in folders of its own; and that program's resident
// memory, read from /proc.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

enum class FloodKind {
  Pings,           // WebSocket ping frames, the pongs never read.
  PipelinedCalls,  // POST /api/rpc requests back to back, the answers never read.
};

struct FloodCase {
  const char* name;
  FloodKind kind;
  bool withToken;  // The upgrade or each call carries the right token.
};

// Each kind with and without the token: the memory test and the benchmark
// flood with every one.
inline constexpr FloodCase kFloodCases[] = {
    {"pings, no token", FloodKind::Pings, false},
    {"pings, token", FloodKind::Pings, true},
    {"pipelined POST /api/rpc, no token", FloodKind::PipelinedCalls, false},
    {"pipelined POST /api/rpc, token", FloodKind::PipelinedCalls, true},
};

// `stepper-panel --headless --serve 127.0.0.1:0` with its own temporary
// config and state folders (so its token and saved state are its own).
class ServerProgram {
 public:
  explicit ServerProgram(const QString& panel);
  ~ServerProgram();
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  // False, with what it said on standard error, when it did not come up.
  bool started() const { return port_ != 0 && !token_.isEmpty(); }
  QString diagnostics();
  quint16 port() const { return port_; }
  const QString& token() const { return token_; }
  qint64 pid() const { return process_.processId(); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString output_;
  quint16 port_ = 0;
  QString token_;
};

// The resident memory of process `pid` in KiB (VmRSS), or -1.
long ResidentKiB(qint64 pid);

struct FloodFigures {
  long beforeKiB = 0;  // The server's memory just before the flood.
  long peakKiB = 0;    // The most it held during the flood.
  long afterKiB = 0;   // A second after every flooding connection closed.
  long opened = 0;     // Connections opened (the server closes some; they are opened again).
  double sentMiB = 0;  // What the clients wrote.
};

// Floods `server` with `flood` over `connections` connections at once for
// `milliseconds`, reading its memory every 50 ms.
FloodFigures RunFlood(const ServerProgram& server, const FloodCase& flood, int connections, int milliseconds);

// One line: the case and its figures in MiB.
std::string Describe(const FloodCase& flood, const FloodFigures& figures);

// True when the server answers GET / with 200 (it lived through the flood).
bool ServesPage(quint16 port);
