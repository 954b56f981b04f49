#include "persist/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/files/careful_file.h"

StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The lock file as it is, or made anew; never through a link at its name.
FileDescriptor OpenLockFile(const std::string& lockPath, std::string& error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    OpenedFile existing = OpenRegularFile(lockPath, "the lock file", true);
    // An existing lock file in a folder that is read-only now still locks.
    if ((existing.cause == EROFS || existing.cause == EACCES))
      existing = OpenRegularFile(lockPath, "the lock file");
    if (existing.outcome == OpenedFile::Outcome::Opened) return std::move(existing.fd);
    if (existing.outcome == OpenedFile::Outcome::Refused) {
      error = existing.error;
      return {};
    }
    FileDescriptor created = CreateNewFile(lockPath, "the lock file", 0644, error);
    if (created.valid() || errno != EEXIST) return created;
    // Another program made it in between: open that one.
  }
  return {};
}

}  // namespace

StateLock::Outcome StateLock::take(const std::string& lockPath, std::string& error) {
  // O_CLOEXEC (in the careful opens): a program this one starts must not
  // inherit the lock.
  FileDescriptor fd = OpenLockFile(lockPath, error);
  if (!fd.valid()) return Outcome::Failed;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int lockCause = errno;
    if (lockCause == EWOULDBLOCK) {
      error = "another stepper-panel holds the lock " + lockPath;
      return Outcome::Busy;
    }
    error = "cannot lock " + lockPath + ": " + std::strerror(lockCause);
    return Outcome::Failed;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd.release();
  return Outcome::Held;
}
