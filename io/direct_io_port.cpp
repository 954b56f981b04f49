/*
 * Asks for I/O permission on the data register's ports on open, writes bytes to that register only
 * while permission is held, and gives it back on close; a refusal is explained on diagnostics,
 * with ENOSYS told apart from a missing capability.
 */
#include "io/direct_io_port.h"

#include <cerrno>
#include <cstring>

bool DirectIoPort::open() {
  int error = 0;
  if (system_.ioperm(static_cast<unsigned long>(dataRegister_.address), dataRegister_.width, 1, error) == 0) {
    granted_ = true;
    return true;
  }
  diagnostics_
      << "stepper-panel: direct port I/O at " << dataRegister_.address << " refused: " << std::strerror(error)
      << "; "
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
  system_.ioperm(static_cast<unsigned long>(dataRegister_.address), dataRegister_.width, 0, error);
  granted_ = false;
}

bool DirectIoPort::write(std::uint8_t lines) {
  if (!granted_) return false;
  system_.outb(lines, static_cast<std::uint16_t>(dataRegister_.address));
  return true;
}
