/*
 * Runs mosquitto as a child process for tests, together with small process helpers. The
 * constructor makes a private temporary directory, picks free loopback ports and writes
 * mosquitto.conf. When asked, it adds a password file made by mosquitto_passwd and TLS
 * certificates made by openssl. It then calls start, which spawns the broker and polls until each
 * listener accepts. stop sends SIGTERM and reaps the broker; the destructor also removes the
 * directory.
 */
#include "tests/mqtt/test_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The argv pointers are built before fork, so the child only opens the log, redirects stdout and
// stderr and execs. If the log cannot be opened, the output stays on the parent's streams. If exec
// fails, _exit(127) ends the child without running the parent's destructors, and RunProgram
// reports 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& logFile) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Binding to port 0 makes the kernel choose a port, which getsockname reads back. The socket is
// closed before returning, so another process may take the port before the broker binds it.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& logFile) {
  const pid_t pid = Spawn(argv, logFile);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its status. A death by signal N gives 128+N.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile)
    : pid_(Spawn(argv, logFile)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL followed by a blocking waitpid leaves no zombie. After wait() has reaped the child,
    // pid_ is -1 and this is skipped.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

int ChildProcess::wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int status = 0;
    // WNOHANG polls every 10 ms. On timeout the child keeps running and pid_ is kept, so the
    // destructor still kills it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TestBroker::TestBroker(Options options) : options_(options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "mqtt-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable; it creates the directory
  // readable by the owner only.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  port_ = FreeLoopbackPort();
  std::ofstream config(dir_ + "/mosquitto.conf");
  // Running as root, the broker would switch to the "mosquitto" user and
  // could no longer read this private directory: keep the test's user.
  if (geteuid() == 0) config << "user root\n";
  config << "persistence false\n"
            "log_dest stderr\n"
            "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
            "connection_messages true\n"
            // The load test's watcher takes every mount's traffic.
            "max_queued_messages 100000\n"
            "listener "
         << port_ << " 127.0.0.1\n";
  // Small packets leave at once, as recommended in docs/mqtt.md.
  if (!options_.nagle) config << "set_tcp_nodelay true\n";
  if (options_.password) {
    // -c creates the password file and -b takes the password from the command line. Anonymous
    // logins are then refused.
    const int result = RunProgram({"mosquitto_passwd", "-b", "-c", dir_ + "/passwd", kUser, kPassword});
    if (result != 0) throw std::runtime_error("mosquitto_passwd failed");
    config << "allow_anonymous false\npassword_file " << dir_ << "/passwd\n";
  } else {
    config << "allow_anonymous true\n";
  }
  if (options_.tls) {
    makeCertificates();
    tlsPort_ = FreeLoopbackPort();
    // The TLS listener is added alongside the plain one on port_, so a test can use either.
    config << "listener " << tlsPort_ << " 127.0.0.1\n"
           << "cafile " << dir_ << "/ca.crt\ncertfile " << dir_ << "/server.crt\nkeyfile " << dir_
           << "/server.key\n";
  }
  config.close();
  // start runs only after the config file is closed, so mosquitto reads the file complete.
  start();
}

void TestBroker::makeCertificates() {
  // A test CA and a server certificate for 127.0.0.1 and localhost, both on
  // P-256 keys (quick to make), valid for two days.
  const std::string d = dir_ + "/";
  std::ofstream(d + "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", d + "ca.key", "-out", d + "ca.crt", "-subj", "/CN=stepper-panel test CA", "-days", "2"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       d + "server.key", "-out", d + "server.csr", "-subj", "/CN=localhost"},
      {"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
       "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile", d + "server.ext"},
  };
  // Each openssl step appends its output to openssl.log. The first step that fails throws, and the
  // later files are never made.
  for (const auto& step : steps)
    if (RunProgram(step, d + "openssl.log") != 0)
      throw std::runtime_error("openssl failed: see " + d + "openssl.log");
}

void TestBroker::start() {
  pid_ = Spawn({"mosquitto", "-c", dir_ + "/mosquitto.conf"}, dir_ + "/mosquitto.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With TLS on, both listeners must accept; tlsPort_ stays 0 when there is none. If the broker
  // exits first, it is reaped and the error carries its log. After 10 s the wait gives up and
  // throws, also with the log.
  while (!Accepts(port_) || (tlsPort_ != 0 && !Accepts(tlsPort_))) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("mosquitto ended at start:\n" + log());
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("mosquitto did not listen:\n" + log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TestBroker::stop() {
  // A second stop, or a stop after a failed start, returns here. The destructor's call is
  // therefore harmless after an explicit stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

TestBroker::~TestBroker() {
  stop();
  std::error_code ignored;
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::string TestBroker::log() const {
  std::ifstream file(dir_ + "/mosquitto.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string TestBroker::credentialsFile(const std::string& user, const std::string& password,
                                        unsigned mode) const {
  // The static counter is shared by every broker in the process and gives each file a new name, so
  // earlier files are never overwritten. The mode is set after writing, which gives exact bits
  // whatever the umask.
  static int serial = 0;
  const std::string path = dir_ + "/credentials-" + std::to_string(++serial);
  std::ofstream(path) << user << '\n' << password << '\n';
  chmod(path.c_str(), static_cast<mode_t>(mode));
  return path;
}
