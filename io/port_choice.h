#pragma once
// Which port backend to use, as the --port option names it.
#include <optional>
#include <string>

#include "io/data_register.h"
#include "io/ftdi/ftdi_choice.h"
#include "io/gpio/gpio_choice.h"

struct PortChoice {
  enum class Backend { Simulated, Ppdev, DirectIo, Gpio, Ftdi, Serial };
  Backend backend = Backend::Simulated;
  bool failInitialize = false;  // sim:fail-init
  long failWrite = 0;           // sim:fail-write=N (0: never)
  std::string device;           // ppdev:DEVICE (empty: find the port at dataRegister), serial:DEVICE
  DataRegister dataRegister;    // ppdev and io: the parallel port's data register
  GpioChoice gpio;              // gpio[:CHIP[:L0,...,L7]]
  FtdiChoice ftdi;              // ftdi[:SERIAL]
};

// "sim", "sim:fail-init", "sim:fail-write=N", "ppdev", "ppdev:DEVICE", "io",
// "gpio[:CHIP[:L0,...,L7]]", "ftdi[:SERIAL]" or "serial:DEVICE"; empty for
// anything else, with `why` (when given) saying what is wrong with a gpio,
// ftdi or serial choice.
std::optional<PortChoice> ParsePortChoice(const std::string& text, std::string* why = nullptr);
