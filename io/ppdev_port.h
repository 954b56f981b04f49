#pragma once
// Linux's user-space parallel-port driver (/dev/parportN). No root needed:
// the device belongs to the `lp` group. Every failure answers false, as the
// controller expects, and says on `diagnostics` what failed and how to fix it.
#include <cstdint>
#include <ostream>
#include <string>

#include "io/port_output.h"
#include "io/system_calls.h"

class PpdevPort : public PortOutput {
 public:
  // `device` empty: the /dev/parportN whose base address (the address of its
  // data register) is `address`. The kernel driver writes that register
  // itself, one byte wide, so no width is needed here.
  PpdevPort(SystemCalls& system, std::string device, std::int16_t address, std::ostream& diagnostics)
      : system_(system), device_(std::move(device)), address_(address), diagnostics_(diagnostics) {}
  ~PpdevPort() override { close(); }

  bool open() override;
  void close() override;
  bool write(std::uint8_t lines) override;

  // The /dev/parportN whose base address (first number of
  // /proc/sys/dev/parport/parportN/base-addr) is `base`, or empty.
  static std::string FindDevice(SystemCalls& system, int base);

 private:
  bool call(unsigned long request, void* argument, const char* what);

  SystemCalls& system_;
  std::string device_;
  std::int16_t address_;
  std::string path_;
  std::ostream& diagnostics_;
  int fd_ = -1;
  bool claimed_ = false;
};
