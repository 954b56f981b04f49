#include "persist/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

StateLock::Outcome StateLock::take(const std::string& lockPath, std::string& error) {
  // O_CLOEXEC: a program this one starts must not inherit the lock.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const int cause = errno;
  // An existing lock file in a folder that is read-only now still locks.
  if (fd < 0 && (cause == EROFS || cause == EACCES)) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create the lock file " + lockPath + ": " + std::strerror(cause);
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockCause = errno;
    ::close(fd);
    if (lockCause == EWOULDBLOCK) {
      error = "another stepper-panel holds the lock " + lockPath;
      return Outcome::Busy;
    }
    error = "cannot lock " + lockPath + ": " + std::strerror(lockCause);
    return Outcome::Failed;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return Outcome::Held;
}
