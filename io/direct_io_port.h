#pragma once
// Direct port I/O on x86 PCs: ioperm() for the data register, then outb().
// Needs CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep /usr/bin/stepper-panel);
// never run the panel as root. Elsewhere it fails cleanly (ENOSYS).
#include <ostream>

#include "io/port_output.h"
#include "io/system_calls.h"

class DirectIoPort : public PortOutput {
 public:
  DirectIoPort(SystemCalls& system, std::ostream& diagnostics) : system_(system), diagnostics_(diagnostics) {}
  ~DirectIoPort() override { close(); }

  bool open() override;
  void close() override;
  bool write(std::int16_t address, std::int32_t value, std::uint8_t width) override;

 private:
  SystemCalls& system_;
  std::ostream& diagnostics_;
  bool granted_ = false;
};
