#pragma once
// A serial device through termios: raw 8N1 at the firmware's rate, bytes out,
// lines in with a deadline. Not thread-safe: its owner serializes calls.
#include <chrono>
#include <string>
#include <string_view>

class SerialLine {
 public:
  using Clock = std::chrono::steady_clock;

  SerialLine() = default;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine() { close(); }

  // Opens and configures `path`. On failure returns an errno value (ENOTTY:
  // not a terminal; EBUSY: another program holds it) and stays closed.
  int open(const std::string& path);
  // Closing drops DTR (HUPCL), which resets an Uno or Nano.
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Writes all of `bytes` before `deadline`: 0, ETIMEDOUT or an errno value.
  int send(std::string_view bytes, Clock::time_point deadline);

  enum class Read { Line, Timeout, Error };
  // The next line received, without its "\r\n". Error sets `error`.
  Read readLine(Clock::time_point deadline, std::string& line, int& error);

 private:
  int fd_ = -1;
  std::string pending_;  // Received bytes not yet returned as a line.
};
