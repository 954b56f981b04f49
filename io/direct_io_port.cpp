#include "io/direct_io_port.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr unsigned long kDataRegister = 888;
}

bool DirectIoPort::open() {
  int error = 0;
  if (system_.ioperm(kDataRegister, 1, 1, error) == 0) {
    granted_ = true;
    return true;
  }
  diagnostics_
      << "stepper-panel: direct port I/O at 888 refused: " << std::strerror(error) << "; "
      << (error == ENOSYS
              ? "this machine has no port I/O (not an x86 PC, or a kernel without it); use --port ppdev"
              : "give the program the capability once (sudo setcap cap_sys_rawio+ep "
                "\"$(command -v stepper-panel)\"), or use --port ppdev")
      << '\n';
  return false;
}

void DirectIoPort::close() {
  if (!granted_) return;
  int error = 0;
  system_.ioperm(kDataRegister, 1, 0, error);
  granted_ = false;
}

bool DirectIoPort::write(std::int16_t address, std::int32_t value, std::uint8_t /*width*/) {
  if (!granted_ || static_cast<unsigned long>(address) != kDataRegister) return false;
  system_.outb(static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint16_t>(address));
  return true;
}
