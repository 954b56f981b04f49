#include "io/serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "io/serial/serial_protocol.h"

namespace {

// What an operator can do about a failure to open the device, by its errno.
std::string OpenHint(int error, const std::string& device) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "plug in the board and check its name with ls /dev/ttyACM* /dev/ttyUSB* (an Uno is "
             "usually /dev/ttyACM0, a Nano /dev/ttyUSB0), then --port serial:DEVICE";
    case EACCES:
    case EPERM:
      return "serial devices belong to the dialout group: add yourself to it (sudo adduser $USER "
             "dialout) and log in again";
    case EBUSY:
      return "another program holds " + device +
             " (a serial monitor, ModemManager probing a new board, or a second panel): close it";
    case ENOTTY: return device + " is not a serial device: name the board's terminal, e.g. /dev/ttyACM0";
    default: return "check the cable and the device name";
  }
}

std::string FlashHint(const std::string& device) {
  return "flash it with firmware/flash.sh " + device + " (see docs/hardware-serial.md)";
}

std::string Hex(unsigned value) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
  return text.str();
}

// "2, 6": the data bits that differ between two bytes.
std::string BitList(unsigned differing) {
  std::string bits;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(differing & (1U << bit))) continue;
    if (!bits.empty()) bits += ", ";
    bits += std::to_string(bit);
  }
  return bits;
}

}  // namespace

SerialPort::SerialPort(std::string device, std::ostream& diagnostics, SerialTimings timings)
    : device_(std::move(device)), diagnostics_(diagnostics), timings_(timings) {}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open() {
  close();
  std::lock_guard lock(mutex_);
  if (const int error = line_.open(device_); error != 0) {
    explainOpenFailure(error);
    return false;
  }
  if (!handshake()) {
    line_.close();
    return false;
  }
  lastSent_ = Clock::now();
  stopping_ = false;
  if (timings_.keepAliveInterval.count() > 0) keepAliveThread_ = std::thread([this] { keepAlive(); });
  return true;
}

// Asks for the identification until the firmware gives it or the boot wait
// runs out: the board may be in its bootloader for a second or two after the
// port opened, and bytes sent then are lost (the identification request is
// no bootloader command: the bootloader gives up and starts the firmware).
bool SerialPort::handshake() {
  const auto giveUp = Clock::now() + timings_.bootWait;
  std::string heard;  // The first thing something other than our firmware said.
  while (Clock::now() < giveUp) {
    const auto retry = std::min(giveUp, Clock::now() + timings_.helloInterval);
    if (const int error = line_.send(serial_protocol::kIdentify, retry); error != 0 && error != ETIMEDOUT) {
      diagnostics_ << "stepper-panel: writing to " << device_ << " failed: " << std::strerror(error) << "; "
                   << OpenHint(error, device_) << '\n';
      return false;
    }
    std::string reply;
    int error = 0;
    for (;;) {
      const SerialLine::Read read = line_.readLine(retry, reply, error);
      if (read == SerialLine::Read::Timeout) break;
      if (read == SerialLine::Read::Error) {
        diagnostics_ << "stepper-panel: reading from " << device_ << " failed: " << std::strerror(error)
                     << "; the board was unplugged or reset: check the cable\n";
        return false;
      }
      const std::optional<int> protocol = serial_protocol::IdentifiedProtocol(reply);
      if (protocol == STEPPER_PROTOCOL_VERSION) return true;
      if (protocol) {
        diagnostics_ << "stepper-panel: the firmware on " << device_ << " speaks protocol " << *protocol
                     << ", this stepper-panel speaks protocol " << STEPPER_PROTOCOL_VERSION
                     << "; flash the firmware of this version with firmware/flash.sh " << device_ << '\n';
        return false;
      }
      if (heard.empty()) heard = serial_protocol::Printable(reply);
    }
  }
  explainNoFirmware(heard);
  return false;
}

void SerialPort::close() {
  stopKeepAlive();
  std::lock_guard lock(mutex_);
  line_.close();  // Harmless when not open.
}

void SerialPort::stopKeepAlive() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (keepAliveThread_.joinable()) keepAliveThread_.join();
}

// Keeps the firmware's link watchdog fed while no writes go out. Failures are
// left to the next write, which meets the same broken link and explains it
// from the controller's thread.
void SerialPort::keepAlive() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_until(lock, lastSent_ + timings_.keepAliveInterval, [this] { return stopping_; })) {
    const auto now = Clock::now();
    if (now - lastSent_ < timings_.keepAliveInterval) continue;  // A write went out meanwhile.
    line_.send(serial_protocol::kKeepAlive, now + timings_.ackDeadline);
    lastSent_ = now;
  }
}

bool SerialPort::write(std::uint8_t lines) {
  std::lock_guard lock(mutex_);
  if (!line_.isOpen()) {
    diagnostics_ << "stepper-panel: write to " << device_ << " while it is not open\n";
    return false;
  }
  const auto deadline = Clock::now() + timings_.ackDeadline;
  if (const int error = line_.send(serial_protocol::WriteCommand(lines), deadline); error != 0) {
    diagnostics_ << "stepper-panel: writing " << Hex(lines) << " to " << device_
                 << " failed: " << std::strerror(error)
                 << "; the board was unplugged or reset: check the cable\n";
    return false;
  }
  lastSent_ = Clock::now();
  return awaitAck(lines, deadline);
}

// Reads until the acknowledgement. Other lines are skipped: an identification
// answering a repeated request from the handshake can still be on its way.
bool SerialPort::awaitAck(std::uint8_t written, Clock::time_point deadline) {
  std::string reply;
  int error = 0;
  for (;;) {
    switch (line_.readLine(deadline, reply, error)) {
      case SerialLine::Read::Timeout:
        diagnostics_ << "stepper-panel: the firmware on " << device_ << " did not acknowledge the write of "
                     << Hex(written) << " within " << timings_.ackDeadline.count()
                     << " ms; check the cable and that no other program uses " << device_ << '\n';
        return false;
      case SerialLine::Read::Error:
        diagnostics_ << "stepper-panel: reading from " << device_ << " failed: " << std::strerror(error)
                     << "; the board was unplugged or reset: check the cable\n";
        return false;
      case SerialLine::Read::Line: break;
    }
    const std::optional<serial_protocol::Ack> ack = serial_protocol::ParseAck(reply);
    if (!ack) continue;
    if (ack->afterLinkLoss) {
      diagnostics_ << "stepper-panel: the firmware on " << device_ << " had dropped the lines after "
                   << STEPPER_LINK_TIMEOUT_MS
                   << " ms without hearing from this computer, so the motors may have lost steps; "
                      "check the cable and the computer's load\n";
      return false;
    }
    if (ack->lines != written) {
      diagnostics_ << "stepper-panel: the board on " << device_ << " reads " << Hex(ack->lines)
                   << " on its pins after a write of " << Hex(written) << "; check the wiring of data bit(s) "
                   << BitList(ack->lines ^ written) << " for a short\n";
      return false;
    }
    return true;
  }
}

void SerialPort::explainOpenFailure(int error) {
  diagnostics_ << "stepper-panel: cannot open " << device_ << ": " << std::strerror(error) << "; "
               << OpenHint(error, device_) << '\n';
}

void SerialPort::explainNoFirmware(const std::string& heard) {
  diagnostics_ << "stepper-panel: no stepper-panel firmware answered on " << device_;
  if (heard.empty())
    diagnostics_ << " within " << timings_.bootWait.count() << " ms";
  else
    diagnostics_ << " (something else said \"" << heard << "\")";
  diagnostics_ << "; " << FlashHint(device_) << '\n';
}
