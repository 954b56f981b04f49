/*
 * Opens a Linux parallel-port device through the SystemCalls wrapper, claims it exclusively and
 * drives its data lines from the PC. The device is either the one named or the one found by base
 * address under /proc/sys/dev/parport. Each failing step prints the errno's text and an operator
 * hint, then answers false. close releases the claim only if it was taken, so open calls it first
 * to start from a closed state.
 */
#include "io/ppdev_port.h"

#include <sys/ioctl.h>
// After sys/ioctl.h, which defines the request macros it uses.
#include <linux/ppdev.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

// What an operator can do about a failure, by its errno.
std::string hint(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "the device belongs to the lp group: add yourself to it (sudo adduser $USER lp) "
             "and log in again";
    case ENOENT:
      return "load the parallel-port driver (sudo modprobe parport_pc ppdev), or name the "
             "device: --port ppdev:/dev/parport0";
    case ENXIO:
    case ENODEV: return "the kernel sees no parallel port there: load parport_pc (sudo modprobe parport_pc)";
    case EBUSY:
      return "another program holds the port (the lp printer driver, CUPS, or a second panel): "
             "stop it, or unload lp (sudo rmmod lp)";
    default:
      return "check that the port is enabled in the BIOS and the parport_pc and ppdev modules are loaded";
  }
}

}  // namespace

std::string PpdevPort::FindDevice(SystemCalls& system, int base) {
  const std::string root = "/proc/sys/dev/parport";
  for (const std::string& name : system.listDirectory(root)) {
    // Only entries whose names start with "parport" are read; any other entry is skipped.
    if (name.rfind("parport", 0) != 0) continue;
    const auto line = system.readLine(root + "/" + name + "/base-addr");
    if (!line) continue;
    std::istringstream numbers(*line);
    int first = -1;
    // Only the first number is compared, so a line "888 1912" matches a base of 888.
    if (numbers >> first && first == base) return "/dev/" + name;
  }
  return "";
}

bool PpdevPort::call(unsigned long request, void* argument, const char* what) {
  int error = 0;
  if (system_.ioctl(fd_, request, argument, error) >= 0) return true;
  diagnostics_ << "stepper-panel: " << what << " on " << path_ << " failed: " << std::strerror(error) << "; "
               << hint(error) << '\n';
  return false;
}

bool PpdevPort::open() {
  close();
  // A named device wins; an empty one triggers the lookup by address.
  path_ = device_.empty() ? FindDevice(system_, address_) : device_;
  if (path_.empty()) {
    diagnostics_ << "stepper-panel: no parallel port at address " << address_ << " in /proc/sys/dev/parport; "
                 << hint(ENOENT) << '\n';
    return false;
  }
  int error = 0;
  fd_ = system_.open(path_, error);
  if (fd_ < 0) {
    diagnostics_ << "stepper-panel: cannot open " << path_ << ": " << std::strerror(error) << "; "
                 << hint(error) << '\n';
    return false;
  }
  // Zero selects the forward direction for PPDATADIR.
  int forward = 0;  // Data lines driven by the PC.
  // If either step fails, claimed_ is still false, so close skips PPRELEASE and only closes the
  // descriptor.
  if (!call(PPEXCL, nullptr, "exclusive access (PPEXCL)") ||
      !call(PPCLAIM, nullptr, "claiming the port (PPCLAIM)")) {
    close();
    return false;
  }
  // Set only after PPCLAIM succeeds, so close releases only a claim this object holds.
  claimed_ = true;
  if (!call(PPDATADIR, &forward, "setting the data direction (PPDATADIR)")) {
    close();
    return false;
  }
  return true;
}

void PpdevPort::close() {
  if (fd_ < 0) return;  // Harmless when access is not open.
  if (claimed_) {
    int error = 0;
    // The release result is ignored, since close has no way to report it.
    system_.ioctl(fd_, PPRELEASE, nullptr, error);
  }
  system_.close(fd_);
  fd_ = -1;
  claimed_ = false;
}

bool PpdevPort::write(std::uint8_t lines) {
  if (fd_ < 0) {
    diagnostics_ << "stepper-panel: write to the parallel port while it is not open\n";
    return false;
  }
  // PPWDATA takes a pointer to one byte, so the lines are copied into one.
  unsigned char byte = lines;
  return call(PPWDATA, &byte, "writing the data lines (PPWDATA)");
}
