#pragma once
// The eight output lines on a GPIO chip through libgpiod (the v1 C API of
// Debian 12 and Raspberry Pi OS bookworm): data bit n drives line
// choice.lines[n]. No root needed: the chips belong to the `gpio` group on
// Raspberry Pi OS. Every failure answers false and says on `diagnostics`
// which chip failed and what to do.
#include <memory>
#include <ostream>
#include <string>

#include "io/gpio/gpio_choice.h"
#include "io/port_output.h"

struct gpiod_chip;
struct gpiod_line_bulk;

class GpioPort : public PortOutput {
 public:
  // The name the lines are requested under, as `gpioinfo` shows it.
  static constexpr const char* kConsumer = "stepper-panel";

  GpioPort(GpioChoice choice, std::ostream& diagnostics);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

  // Opens the chip and requests the eight lines as outputs, all low.
  bool open() override;
  // Releases the lines (they keep their last level) and closes the chip.
  void close() override;
  // Sets all eight lines in one call.
  bool write(std::uint8_t lines) override;

 private:
  bool openChip();
  bool requestLines();
  void reportBusyLines();
  // "gpiochip0 [pinctrl-bcm2711]", for the messages.
  std::string chipDescription() const;

  GpioChoice choice_;
  std::ostream& diagnostics_;
  gpiod_chip* chip_ = nullptr;
  std::unique_ptr<gpiod_line_bulk> lines_;
  bool requested_ = false;
};
