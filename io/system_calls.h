#pragma once
// The system calls the real port backends make, behind one seam so that tests
// can record them and make each fail (this machine has no parallel port).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // Each returns -1 and sets `error` (an errno value) on failure.
  virtual int open(const std::string& path, int& error) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument, int& error) = 0;
  virtual void close(int fd) = 0;
  // The first line of a small text file, or empty if it cannot be read.
  virtual std::optional<std::string> readLine(const std::string& path) = 0;
  // Names of the entries of a directory (empty if it cannot be read).
  virtual std::vector<std::string> listDirectory(const std::string& path) = 0;
  // Direct port I/O: grant access to `count` ports from `port`, write a byte.
  virtual int ioperm(unsigned long port, unsigned long count, int on, int& error) = 0;
  virtual void outb(std::uint8_t value, std::uint16_t port) = 0;
};

// The real calls of this machine.
SystemCalls& RealSystemCalls();
