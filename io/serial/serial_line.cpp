#include "io/serial/serial_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "firmware/protocol.h"

namespace {

static_assert(STEPPER_SERIAL_BAUD == 115200, "SerialLine sets B115200");
// A device that never sends a newline (a wrong baud rate, a binary stream)
// still yields lines of at most this many bytes.
constexpr std::size_t kLongestLine = std::size_t{2} * STEPPER_MAX_LINE;

int millisecondsUntil(SerialLine::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SerialLine::Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd`: 1 ready, 0 timed out, -1 error (errno set).
int waitFor(int fd, short events, SerialLine::Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (entry.revents & (POLLERR | POLLNVAL))) {
      errno = EIO;
      return -1;
    }
    return ready;
  }
}

}  // namespace

int SerialLine::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // Two panels on one board would interleave their commands.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return error;
  }
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  // Raw bytes, 8N1, no flow control, and DTR
  // dropped on close so that the board resets and its lines go quiet.
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN 1 with O_NONBLOCK: an empty read fails with EAGAIN, so that a read of
  // 0 bytes only ever means the device hung up (with VMIN 0 it means both).
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, B115200);
  ::cfsetospeed(&settings, B115200);
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  // FTDI adapters hold received bytes up to 16 ms unless asked for low
  // latency. Pseudo-terminals and CDC-ACM boards refuse; that is harmless.
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
  }
  ::ioctl(fd, TIOCEXCL);     // Later opens fail with EBUSY (except for root).
  ::tcflush(fd, TCIOFLUSH);  // Whatever arrived before this session.
  fd_ = fd;
  pending_.clear();
  return 0;
}

void SerialLine::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

int SerialLine::send(std::string_view bytes, Clock::time_point deadline) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return errno;
    const int ready = waitFor(fd_, POLLOUT, deadline);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
  }
  return 0;
}

SerialLine::Read SerialLine::readLine(Clock::time_point deadline, std::string& line, int& error) {
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos || pending_.size() >= kLongestLine) {
      const std::size_t length = end == std::string::npos ? kLongestLine : end;
      line = pending_.substr(0, length);
      pending_.erase(0, end == std::string::npos ? length : length + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::Line;
    }
    if (fd_ < 0) {
      error = EBADF;
      return Read::Error;
    }
    char buffer[256];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // A USB adapter that disappears reads as end of file or EIO.
    if (got == 0 || errno != EAGAIN) {
      error = got == 0 ? EIO : errno;
      return Read::Error;
    }
    const int ready = waitFor(fd_, POLLIN, deadline);
    if (ready < 0) {
      error = errno;
      return Read::Error;
    }
    if (ready == 0) return Read::Timeout;
  }
}
