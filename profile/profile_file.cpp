#include "profile/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A profile is a few dozen lines; anything far longer is the wrong file.
constexpr std::size_t kLongestProfile = 1 << 20;

std::string KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

// Closes the descriptor on every way out.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadProfileFile(const std::string& path, std::string& text, std::string& error) {
  const std::string named = "the mount profile " + path;
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer that may
  // never come; the kind of file is checked before anything is read.
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd() < 0) {
    const int cause = errno;
    error = "cannot open " + named + ": " + std::strerror(cause);
    if (cause == ENOENT)
      error += " (the shipped ones are in profiles/ of the source and /usr/share/stepper-panel/profiles/)";
    return false;
  }
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) {
    error = "cannot examine " + named + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = named + " is " + KindOfFile(info.st_mode) +
            ", not a file: give a .toml profile such as profiles/classic.toml";
    return false;
  }
  text.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + named + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, std::size_t(got));
    if (text.size() > kLongestProfile) {
      error = named + " is longer than " + std::to_string(kLongestProfile) +
              " bytes, far more than a profile needs: is it the right file?";
      return false;
    }
  }
}
