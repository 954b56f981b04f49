/*
 * Implements the SystemCalls seam with the machine's own calls. Each method wraps one POSIX or
 * port-I/O call and copies errno into the caller's `error` only when that call reports failure.
 * RealSystemCalls hands every caller the same instance.
 */
#include "io/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Direct port I/O from sys/io.h is compiled only on x86 targets; elsewhere ioperm fails with
// ENOSYS and outb does nothing.
#define STEPPER_HAVE_PORT_IO 1
#endif

namespace {

class Real : public SystemCalls {
 public:
  int open(const std::string& path, int& error) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) error = errno;
    return fd;
  }
  int ioctl(int fd, unsigned long request, void* argument, int& error) override {
    const int result = ::ioctl(fd, request, argument);
    if (result < 0) error = errno;
    return result;
  }
  void close(int fd) override { ::close(fd); }
  std::optional<std::string> readLine(const std::string& path) override {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    return line;
  }
  std::vector<std::string> listDirectory(const std::string& path) override {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
      // Every name that starts with a dot is skipped, which drops "." and ".." as well as hidden
      // entries.
      while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      ::closedir(dir);
    }
    return names;
  }
  int ioperm(unsigned long port, unsigned long count, int on, int& error) override {
#ifdef STEPPER_HAVE_PORT_IO
    const int result = ::ioperm(port, count, on);
    if (result < 0) error = errno;
    return result;
#else
    (void)port, (void)count, (void)on;
    error = ENOSYS;
    return -1;
#endif
  }
  void outb(std::uint8_t value, std::uint16_t port) override {
#ifdef STEPPER_HAVE_PORT_IO
    ::outb(value, port);
#else
    (void)value, (void)port;
#endif
  }
};

}  // namespace

SystemCalls& RealSystemCalls() {
  // A function-local static is built on the first call and shared by all later ones.
  static Real calls;
  return calls;
}
