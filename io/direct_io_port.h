#pragma once
// Direct port I/O on x86 PCs: ioperm() for the data register, then outb().
// Needs CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep /usr/bin/stepper-panel);
// never run the panel as root. Elsewhere it fails cleanly (ENOSYS).
#include <ostream>

#include "io/data_register.h"
#include "io/port_output.h"
#include "io/system_calls.h"

class DirectIoPort : public PortOutput {
 public:
  // Access is asked for the `width` I/O ports from `dataRegister.address`; each
  // write puts the byte on the register at that address.
  DirectIoPort(SystemCalls& system, DataRegister dataRegister, std::ostream& diagnostics)
      : system_(system), dataRegister_(dataRegister), diagnostics_(diagnostics) {}
  ~DirectIoPort() override { close(); }

  bool open() override;
  void close() override;
  bool write(std::uint8_t lines) override;

 private:
  SystemCalls& system_;
  const DataRegister dataRegister_;
  std::ostream& diagnostics_;
  bool granted_ = false;
};
