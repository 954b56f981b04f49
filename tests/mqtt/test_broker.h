#pragma once
// A real mosquitto broker for one test: its own config, log and files in a
// temporary directory, listening on free loopback ports only, stopped (and
// the directory removed) when the object goes.
#include <sys/types.h>

#include <string>
#include <vector>

class TestBroker {
 public:
  struct Options {
    bool password = false;  // Logins required: user "mount", password "right-password".
    bool tls = false;       // A second listener with TLS, its certificate signed by a test CA.
    bool nagle = false;     // Leave the broker's default of delaying small packets (Nagle's algorithm).
  };
  static constexpr const char* kUser = "mount";
  static constexpr const char* kPassword = "right-password";

  explicit TestBroker(Options options);
  TestBroker() : TestBroker(Options{}) {}
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  void start();  // Again after stop(), on the same ports; retained messages are gone (no persistence).
  void stop();
  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  std::string tlsUrl() const { return "mqtts://127.0.0.1:" + std::to_string(tlsPort_); }
  const std::string& dir() const { return dir_; }
  std::string caFile() const { return dir_ + "/ca.crt"; }
  std::string log() const;
  // Writes a credentials file in the broker's directory with `mode`.
  std::string credentialsFile(const std::string& user, const std::string& password, unsigned mode) const;

 private:
  void makeCertificates();

  Options options_;
  std::string dir_;
  int port_ = 0, tlsPort_ = 0;
  pid_t pid_ = -1;
};

// A free TCP port on 127.0.0.1 (free when asked).
int FreeLoopbackPort();
// Runs a program, its output to `logFile` (or nowhere); its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null");
// A child process; killed with SIGKILL by the destructor if still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  void signal(int number) const;
  // Waits up to `seconds`; the exit status, or -1 on timeout, or 128+N for signal N.
  int wait(double seconds);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};
