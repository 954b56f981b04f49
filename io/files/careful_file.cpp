/*
 * Opens, creates and reads files without following a final symbolic link or blocking on FIFOs, and
 * words each refusal for a person. OpenRegularFile returns an OpenedFile holding the owned
 * descriptor, its fstat information, an outcome and both a short problem and a full error.
 * PrivateFileProblem then checks that information against other users, and SharedFolderProblem
 * checks a folder's mode. FileDescriptor closes its descriptor when destroyed or replaced.
 */
#include "io/files/careful_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Moving into itself must keep the descriptor open rather than close it and keep the stale
  // number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

std::string Named(const std::string& what, const std::string& path) { return what + " " + path; }

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "notes.txt" gives ".", "/etc" gives "/", and "a/b/c" gives "a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

OpenedFile OpenRegularFile(const std::string& path, const std::string& what, bool forWriting) {
  OpenedFile file;
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer, which may
  // never come; the file is checked before anything is read from it.
  const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  file.fd = FileDescriptor(::open(path.c_str(), flags));
  if (!file.fd.valid()) {
    const int cause = errno;
    file.cause = cause;
    // O_NOFOLLOW makes a final symbolic link fail with ELOOP, which gets its own advice and no
    // Missing outcome.
    if (cause == ELOOP) {
      file.problem =
          "is a symbolic link, which is not followed: give the file it points to (readlink -f " + path + ")";
      file.error = Named(what, path) + " " + file.problem;
      return file;
    }
    // Only ENOENT marks the file as missing; every other failure leaves the outcome as it was.
    if (cause == ENOENT) file.outcome = OpenedFile::Outcome::Missing;
    file.problem = std::string("cannot be opened: ") + std::strerror(cause);
    file.error = "cannot open " + Named(what, path) + ": " + std::strerror(cause);
    return file;
  }
  // Returns the file by move with its descriptor still open, so the caller's OpenedFile closes it.
  const auto refuse = [&](std::string problem) {
    file.problem = std::move(problem);
    file.error = Named(what, path) + " " + file.problem;
    return std::move(file);
  };
  if (::fstat(file.fd.get(), &file.info) != 0)
    return refuse(std::string("cannot be examined: ") + std::strerror(errno));
  if (!S_ISREG(file.info.st_mode))
    return refuse("is " + KindOf(file.info.st_mode) + ", not a regular file: choose another");
  // Reads from a regular file never block; the flag only mattered above.
  const int status = ::fcntl(file.fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
    return refuse(std::string("cannot be used: ") + std::strerror(errno));
  file.outcome = OpenedFile::Outcome::Opened;
  return file;
}

FileDescriptor CreateNewFile(const std::string& path, const std::string& what, mode_t mode,
                             std::string& error) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd.valid()) {
    const int cause = errno;
    error = "cannot create " + Named(what, path) + ": " + std::strerror(cause);
    errno = cause;  // For callers that tell "exists already" from other failures.
  }
  return fd;
}

std::string PrivateFileProblem(const OpenedFile& file, const std::string& path, const std::string& what) {
  // Another owner is refused first, even for a file with mode 600.
  if (file.info.st_uid != ::geteuid())
    return Named(what, path) + " belongs to another user (uid " + std::to_string(file.info.st_uid) +
           "), who could know what it holds: make your own copy, readable by you alone";
  // 077 covers every group and other bit: mode 0640 leaves 040 and is refused, 0600 passes.
  if ((file.info.st_mode & 077) != 0)
    return Named(what, path) + " can be read or written by other users; run: chmod 600 " + path;
  return {};
}

std::string SharedFolderProblem(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0)
    return "cannot examine the folder " + folder + ": " + std::strerror(errno);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
  // A writable folder passes only if sticky and owned by the effective user, so a sticky folder
  // owned by root is still refused for anyone else.
  if ((info.st_mode & S_ISVTX) != 0 && info.st_uid == ::geteuid()) return {};
  return "the folder " + folder +
         " can be written by other users, who could replace what is made in it: choose a private folder, or "
         "run: chmod go-w " +
         folder;
}

bool ReadAll(int fd, std::size_t limit, std::string& bytes, const std::string& what, const std::string& path,
             std::string& error) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is simply retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + Named(what, path) + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    bytes.append(buffer, std::size_t(got));
    // The check follows the append, so a failed read leaves up to 8192 bytes past the limit in
    // bytes: with limit 10000, the second full read reaches 16384 and fails.
    if (bytes.size() > limit) {
      error = Named(what, path) + " is longer than " + std::to_string(limit) + " bytes";
      return false;
    }
  }
}
