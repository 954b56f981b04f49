/*
 * Holding the request opens the latency file and writes a zero to it, and closing the file
 * withdraws it. After one failed open or write, later requests do nothing.
 */
#include "engine/cpu_latency.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

void CpuLatencyRequest::hold(bool wanted) {
  if (wanted == held()) return;
  if (!wanted) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (refused_) return;
  fd_ = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  const std::int32_t noLatency = 0;
  if (fd_ >= 0 && ::write(fd_, &noLatency, sizeof noLatency) == sizeof noLatency) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  refused_ = true;
}
