#pragma once
// The eight output lines as the panel drives them: the port's data register,
// the byte last composed for it, whether the coils are energized, and the
// eight lamps that mirror the lines. Bits 0-3 drive the horizontal motor's
// coils and bits 4-7 the vertical one's, one coil per motor on at a time;
// lamp n shows bit n.
#include <cstdint>

#include "control/change_hub.h"
#include "io/data_register.h"
#include "io/port_output.h"
#include "model/colour.h"
#include "model/dynamic_value.h"
#include "model/panel_model.h"

enum class Motor { Horizontal, Vertical };

class CoilOutput {
 public:
  // The register the panel addresses: `address()` once the port is open,
  // and where the port record shows every write going.
  static constexpr DataRegister kDataRegister{};

  CoilOutput(PortOutput& port, PanelModel& panel, ChangeHub& changes);

  // Opens the port and addresses its data register. False when the port
  // cannot be opened.
  bool open();
  // Closes the port. Nothing is written: the lines keep their last byte.
  void close() { port_.close(); }

  void energize() { energized_ = 1; }
  bool energized() const { return energized_ == 1; }
  // Puts phase `phase` (0..3) of `motor` on its nibble, shows it on its four
  // lamps (the others of the four in `unlit`) and, while energized, writes
  // the byte out.
  void drive(Motor motor, int phase, Colour unlit);
  // Under a mount profile: puts `nibble` (bit n: line n of the motor's
  // four) on `motor`'s lines and, while energized, writes the byte out. The
  // lamps follow at the next showLines(), so a fast move does not flood the
  // change stream.
  void driveLines(Motor motor, std::uint8_t nibble);
  // Under a mount profile: both motors' nibbles at once, in one write (the
  // coils just came on and hold the rotors where they stand).
  void holdLines(std::uint8_t horizontal, std::uint8_t vertical);
  // The lamps of `motor` show its lines, the dark ones in `unlit`.
  void showLines(Motor motor, Colour unlit);
  // Coils off: the flag drops and the eight lamps go dark. Nothing written.
  void switchOff();
  // Writes 0: every coil off.
  void writeZero();

  // State as scripts read it.
  std::int16_t address() const { return address_; }
  const DynamicValue& lines() const { return lines_; }
  std::int16_t energizedFlag() const { return energized_; }

 private:
  // Writes the composed byte. A failed write closes the port and raises
  // error 999 naming the port and the value.
  void write();

  PortOutput& port_;
  PanelModel& panel_;
  ChangeHub& changes_;
  std::int16_t address_ = 0;
  DynamicValue lines_;  // Empty until the first byte is composed.
  std::int16_t energized_ = 0;
};
