#include "control/coil_output.h"

#include <string>

#include "control/panel_texts.h"
#include "model/conversions.h"
#include "model/program_error.h"

namespace {

// Stepping up switches the bits on in the order 0, 2, 1, 3 within a motor's
// nibble: on the panel's lamp rings (D0/D4 top, D2/D6 right, D1/D5 bottom,
// D3/D7 left) the lit lamp then walks clockwise.
constexpr int kBitOfPhase[4] = {0, 2, 1, 3};

// Decimal text with a sign position in front: a blank for 0 or more, a minus
// for a negative number (" 888", "-5").
std::string signedText(std::int32_t value) {
  std::string text = value < 0 ? "" : " ";  // The sign position.
  text += NumberText(value);
  return text;
}

}  // namespace

CoilOutput::CoilOutput(PortOutput& port, PanelModel& panel, ChangeHub& changes)
    : port_(port), panel_(panel), changes_(changes) {}

bool CoilOutput::open() {
  port_.close();  // Access may not be open yet; closing does no harm then.
  if (!port_.open()) return false;
  address_ = kDataRegister.address;
  return true;
}

void CoilOutput::drive(Motor motor, int phase, Colour unlit) {
  const int shift = motor == Motor::Horizontal ? 0 : 4;
  const int keep = motor == Motor::Horizontal ? 0xF0 : 0x0F;  // The other motor's nibble.
  const int bit = kBitOfPhase[phase];
  lines_ = (lines_ & keep) | (1 << (bit + shift));
  for (int lamp = 0; lamp < 4; ++lamp)
    panel_.lineLamp(shift + lamp).setBackColour(lamp == bit ? colour::kGreen : unlit);
  if (energized()) write();
}

void CoilOutput::driveLines(Motor motor, std::uint8_t nibble) {
  const int shift = motor == Motor::Horizontal ? 0 : 4;
  const int keep = motor == Motor::Horizontal ? 0xF0 : 0x0F;
  lines_ = (lines_.whole() & keep) | ((nibble & 0x0F) << shift);
  if (energized()) write();
}

void CoilOutput::holdLines(std::uint8_t horizontal, std::uint8_t vertical) {
  lines_ = (horizontal & 0x0F) | ((vertical & 0x0F) << 4);
  if (energized()) write();
}

void CoilOutput::showLines(Motor motor, Colour unlit) {
  if (!energized()) return;  // Switched off: the lamps stay dark.
  const int shift = motor == Motor::Horizontal ? 0 : 4;
  for (int lamp = 0; lamp < 4; ++lamp)
    panel_.lineLamp(shift + lamp)
        .setBackColour((lines_.whole() >> (shift + lamp)) & 1 ? colour::kGreen : unlit);
}

void CoilOutput::switchOff() {
  energized_ = 0;
  for (int line = 0; line < 8; ++line) panel_.lineLamp(line).setBackColour(colour::kWindowBackground);
}

void CoilOutput::writeZero() {
  lines_ = 0;
  write();
}

void CoilOutput::write() {
  const std::int32_t value = lines_.whole();
  const auto byte = static_cast<std::uint8_t>(value & 0xFF);
  if (port_.write(byte)) {
    changes_.portWritten(byte);
    return;
  }
  port_.close();
  throw ProgramError(panel_text::kPortErrorNumber, std::string(panel_text::kWriteFailedHead) +
                                                       "\r\nPort is " + signedText(address_) +
                                                       "\r\nValue is " + signedText(value));
}
