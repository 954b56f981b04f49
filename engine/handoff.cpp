/*
 * Wraps a non-blocking eventfd as a wake-up: signal() adds one to its counter, which makes the fd
 * readable for poll, and clear() reads the counter back to zero.
 */
#include "engine/handoff.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0)
    throw std::runtime_error(std::string("cannot create the step engine's wake-up (eventfd): ") +
                             std::strerror(errno) + "; raise the open-file limit (ulimit -n)");
}

Wakeup::~Wakeup() { ::close(fd_); }

void Wakeup::signal() const {
  const std::uint64_t one = 1;
  // Only fails when the counter would overflow, which leaves it signalled anyway.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void Wakeup::clear() const {
  std::uint64_t count = 0;
  // One read resets the whole counter, however many signals came before it.
  [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);  // EAGAIN: was clear.
}
