#pragma once
// Linux's user-space parallel-port driver (/dev/parportN). No root needed:
// the device belongs to the `lp` group. Every failure answers false, as the
// controller expects, and says on `diagnostics` what failed and how to fix it.
#include <ostream>
#include <string>

#include "io/port_output.h"
#include "io/system_calls.h"

class PpdevPort : public PortOutput {
 public:
  // `device` empty: the /dev/parportN whose base address is 888.
  PpdevPort(SystemCalls& system, std::string device, std::ostream& diagnostics)
      : system_(system), device_(std::move(device)), diagnostics_(diagnostics) {}
  ~PpdevPort() override { close(); }

  bool open() override;
  void close() override;
  bool write(std::int16_t address, std::int32_t value, std::uint8_t width) override;

  // The /dev/parportN whose base address (first number of
  // /proc/sys/dev/parport/parportN/base-addr) is `base`, or empty.
  static std::string FindDevice(SystemCalls& system, int base);

 private:
  bool call(unsigned long request, void* argument, const char* what);

  SystemCalls& system_;
  std::string device_;
  std::string path_;
  std::ostream& diagnostics_;
  int fd_ = -1;
  bool claimed_ = false;
};
