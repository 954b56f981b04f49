#include "io/ftdi/ftdi_port.h"

#include <ftdi.h>

#include <sstream>

namespace {

// libftdi's return codes from ftdi_usb_open_desc (1.5).
constexpr int kNotFound = -3;      // Also: "unable to set usb configuration" (a driver holds it).
constexpr int kCannotOpen = -4;    // libusb_open failed: almost always the device file's permissions.
constexpr int kCannotClaim = -5;   // A kernel driver holds the interface.
constexpr int kNoPermission = -8;  // Detaching ftdi_sio was refused (EPERM).

constexpr const char* kPermissionHint =
    "you may not write to the board's USB device file: install the udev rule 60-stepper-panel-ftdi.rules "
    "(the Debian package installs it; from the sources: sudo cp packaging/60-stepper-panel-ftdi.rules "
    "/etc/udev/rules.d/ && sudo udevadm control --reload-rules), add yourself to the plugdev group "
    "(sudo adduser $USER plugdev), log in again and replug the board";
constexpr const char* kDriverHint =
    "the kernel's ftdi_sio driver holds it (as /dev/ttyUSBn) and could not be detached: close every "
    "program that has that serial port open, or unload the driver (sudo rmmod ftdi_sio)";

// libftdi words "driver is not in use" failures this way, whatever the code.
bool HeldByDriver(const std::string& reason) { return reason.find("FTDI driver") != std::string::npos; }

std::string ErrorString(ftdi_context* ftdi) {
  const char* text = ftdi_get_error_string(ftdi);
  return text != nullptr ? text : "no reason given";
}

}  // namespace

std::string FtdiPort::boardDescription() const {
  std::ostringstream text;
  text << std::hex;
  if (board_ != nullptr) {
    text << board_->chips << " 0403:" << board_->product;
  } else {
    for (const Board& board : kBoards)
      text << (&board == kBoards ? "" : " or ") << board.chips << " 0403:" << board.product;
  }
  if (!choice_.serial.empty()) text << " with serial number " << choice_.serial;
  return text.str();
}

void FtdiPort::reportOpenFailure(int result, const std::string& reason) {
  diagnostics_ << "stepper-panel: ";
  if (result == kNotFound && !HeldByDriver(reason)) {
    diagnostics_ << "no FTDI board (" << boardDescription() << ") on USB; plug it in, and check that "
                 << "`lsusb -d 0403:` lists it (with -v, its serial number)";
  } else {
    diagnostics_ << "cannot open the FTDI board " << boardDescription() << " (libftdi " << result << ": "
                 << reason << "); ";
    if (result == kCannotOpen || result == kNoPermission)
      diagnostics_ << kPermissionHint;
    else if (result == kCannotClaim || HeldByDriver(reason))
      diagnostics_ << kDriverHint;
    else
      diagnostics_ << "unplug and replug the board, and look for USB errors in `sudo dmesg`";
  }
  diagnostics_ << '\n';
}

bool FtdiPort::openBoard() {
  const char* serial = choice_.serial.empty() ? nullptr : choice_.serial.c_str();
  int result = kNotFound;
  std::string reason;
  for (const Board& board : kBoards) {
    result = ftdi_usb_open_desc(ftdi_, kVendor, board.product, nullptr, serial);
    if (result == 0) {
      board_ = &board;
      return true;
    }
    reason = ErrorString(ftdi_);
    // A board of this kind is there but cannot be opened: say why, rather
    // than "not found" for the next kind.
    if (result != kNotFound || HeldByDriver(reason)) {
      board_ = &board;
      break;
    }
  }
  reportOpenFailure(result, reason);
  return false;
}

bool FtdiPort::open() {
  close();
  ftdi_ = ftdi_new();
  if (ftdi_ == nullptr) {
    // ftdi_new fails when libusb cannot start, typically with no USB device
    // files (/dev/bus/usb) as in a container.
    diagnostics_ << "stepper-panel: the FTDI backend cannot start libusb (is /dev/bus/usb there?); run the "
                    "panel on the computer the board is plugged into (in a container, pass /dev/bus/usb "
                    "through)\n";
    return false;
  }
  if (!openBoard()) {
    close();
    return false;
  }
  open_ = true;
  // All eight pins outputs (mask 0xFF), then low at once: no coil on.
  if (ftdi_set_bitmode(ftdi_, 0xFF, BITMODE_BITBANG) < 0) {
    diagnostics_ << "stepper-panel: cannot switch the FTDI board " << boardDescription()
                 << " to bit-bang mode (libftdi: " << ErrorString(ftdi_)
                 << "); unplug and replug it (FT232AM chips have no bit-bang mode)\n";
    close();
    return false;
  }
  if (!write(0)) {
    close();
    return false;
  }
  return true;
}

void FtdiPort::close() {
  if (open_) {
    // Stays in bit-bang mode on purpose: the pins keep the last byte written,
    // as a parallel port's data lines do, which is what the panel promises on
    // closing. Resetting the bit mode would hand the pins back to the UART,
    // whose TXD idles high (and RTS#/DTR# follow the modem lines): a coil
    // would be switched on after the panel ends, and stay on, heating. So
    // only the USB interface is released and the handle closed: neither
    // sends anything to the chip. The next open sets bit-bang mode again
    // and writes 0.
    ftdi_usb_close(ftdi_);
  }
  open_ = false;
  if (ftdi_ != nullptr) ftdi_free(ftdi_);
  ftdi_ = nullptr;
  board_ = nullptr;
}

bool FtdiPort::write(std::uint8_t lines) {
  if (!open_) {
    diagnostics_ << "stepper-panel: write to the FTDI board while it is not open\n";
    return false;
  }
  // In asynchronous bit-bang mode each byte written appears on D0..D7.
  const unsigned char byte = lines;
  const int written = ftdi_write_data(ftdi_, &byte, 1);
  if (written == 1) return true;
  diagnostics_ << "stepper-panel: writing to the FTDI board " << boardDescription() << " failed (libftdi "
               << written << ": " << ErrorString(ftdi_)
               << "); check the USB cable: was the board unplugged?\n";
  return false;
}
