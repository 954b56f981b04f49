#pragma once
// --port serial:DEVICE: the eight lines on an Arduino Uno or Nano running
// stepper-panel's own firmware (firmware/), over USB serial. Each write is
// one command, acknowledged by the board once its pins are set; a missing or
// wrong acknowledgement fails the write. While open, a background thread
// sends keep-alives so that the board's link watchdog keeps the lines; they
// are link traffic, not port writes, so no record or trace ever sees them.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "io/port_output.h"
#include "io/serial/serial_line.h"
#include "io/serial/serial_timing.h"

class SerialPort : public PortOutput {
 public:
  // `device` is the board's terminal, e.g. /dev/ttyACM0. Failures are
  // explained on `diagnostics`, from the thread that calls open or write.
  SerialPort(std::string device, std::ostream& diagnostics, SerialTimings timings = {});
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device and waits for the firmware to identify itself.
  bool open() override;
  void close() override;
  // One command per write, acknowledged once the board's pins are set.
  bool write(std::uint8_t lines) override;

 private:
  using Clock = SerialLine::Clock;
  bool handshake();
  bool awaitAck(std::uint8_t written, Clock::time_point deadline);
  void keepAlive();
  void stopKeepAlive();
  void explainOpenFailure(int error);
  void explainNoFirmware(const std::string& heard);

  const std::string device_;
  std::ostream& diagnostics_;
  const SerialTimings timings_;

  std::mutex mutex_;  // Guards line_, lastSent_ and stopping_.
  std::condition_variable wake_;
  SerialLine line_;
  Clock::time_point lastSent_{};
  bool stopping_ = false;
  std::thread keepAliveThread_;
};
