#pragma once
// Every time limit of the serial backend, in one place. The defaults suit a
// real Uno or Nano; tests and the benchmark pass their own.
#include <chrono>

#include "firmware/protocol.h"

struct SerialTimings {
  using Duration = std::chrono::milliseconds;

  // Opening the port pulls DTR, which resets an Uno or Nano: its bootloader
  // waits about 1 s (Uno, Optiboot) or 2 s (older Nano) before the firmware
  // starts. The host asks for the identification until this much has passed.
  Duration bootWait{4000};
  // How often the host repeats its identification request while waiting.
  Duration helloInterval{250};
  // A write without its acknowledgement by then fails. USB round trips take
  // 1-2 ms; FTDI adapters may add their 16 ms latency timer.
  Duration ackDeadline{200};
  // Keep-alives when no write went out for this long. Zero sends none: only
  // for tests of the firmware's link watchdog.
  Duration keepAliveInterval{200};
};

// Five keep-alives can go missing before the firmware drops the lines.
static_assert(SerialTimings{}.keepAliveInterval.count() * 5 <= STEPPER_LINK_TIMEOUT_MS);
