/*
 * Drives eight output lines on a GPIO chip through the libgpiod v1 API. open first finds the chip:
 * by /dev name, by label, or by trying the Raspberry Pi header labels and then gpiochip0. It then
 * looks up the chosen offsets and requests them as outputs that start low. write spreads one byte
 * over those lines in a single bulk call, and close releases the lines and then the chip. chip_
 * and requested_ are the state that write and close check, so close can be called at any point.
 * Every failure writes one message to diagnostics that names the chip and a next step.
 */
#include "io/gpio/gpio_port.h"

#include <gpiod.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kListChips = "`gpiodetect` lists the chips and their labels";

// What an operator can do when a chip cannot be opened, by errno.
std::string OpenHint(int error) {
  // EACCES and EPERM share the group hint. ENOENT means that nothing matched the name or label.
  // Any other errno suggests that the path is not a GPIO chip.
  switch (error) {
    case EACCES:
    case EPERM:
      return "the GPIO chips belong to the gpio group: add yourself to it (sudo adduser $USER gpio) "
             "and log in again";
    case ENOENT: return std::string("name an existing chip: ") + kListChips;
    default: return std::string("check that it is a GPIO chip: ") + kListChips;
  }
}

// errno is set to 0 before each libgpiod call, so 0 here means the call failed without setting
// errno, and strerror(0) would not read as a failure.
std::string Describe(int error) { return error == 0 ? "failed" : std::strerror(error); }

// Only ASCII digits, at least one: "4" counts, "+4" and "4a" do not.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The bulk is held through a pointer because the header sees only a declaration of its type. It is
// allocated once here and reused by every open.
GpioPort::GpioPort(GpioChoice choice, std::ostream& diagnostics)
    : choice_(std::move(choice)), diagnostics_(diagnostics), lines_(std::make_unique<gpiod_line_bulk>()) {}

// Defined here, where gpiod_line_bulk is a complete type, so the unique_ptr can delete it. close
// releases the lines and the chip first.
GpioPort::~GpioPort() { close(); }

// Called only once chip_ is open. A non-empty label is added in brackets, for example "gpiochip4
// [pinctrl-rp1]".
std::string GpioPort::chipDescription() const {
  const char* name = gpiod_chip_name(chip_);
  const char* label = gpiod_chip_label(chip_);
  std::string text = name != nullptr ? name : "the GPIO chip";
  if (label != nullptr && *label != '\0') text += std::string(" [") + label + "]";
  return text;
}

bool GpioPort::openChip() {
  const std::string& chip = choice_.chip;
  if (!chip.empty()) {
    // gpiod_chip_open_by_name puts /dev/ in front; a label needs the search.
    const bool byName = IsNumber(chip) || chip.rfind("gpiochip", 0) == 0;
    // "4" becomes "gpiochip4" and "gpiochip4" is kept as it is. Any other text, such as
    // "pinctrl-rp1", is looked up as a label.
    const std::string name = IsNumber(chip) ? "gpiochip" + chip : chip;
    // Cleared so that a failure which sets no errno is reported as "failed" by Describe.
    errno = 0;
    chip_ = byName ? gpiod_chip_open_by_name(name.c_str()) : gpiod_chip_open_by_label(name.c_str());
    if (chip_ != nullptr) return true;
    const int error = errno;
    // Three messages: the /dev name failed; no chip carries the label (ENOENT); or the label
    // search itself failed.
    if (byName)
      diagnostics_ << "stepper-panel: cannot open the GPIO chip /dev/" << name << ": " << Describe(error)
                   << "; " << OpenHint(error) << '\n';
    else if (error == ENOENT)
      diagnostics_ << "stepper-panel: no GPIO chip labelled " << name << "; " << OpenHint(error) << '\n';
    else
      diagnostics_ << "stepper-panel: cannot look for the GPIO chip labelled " << name
                   << " in /dev: " << Describe(error) << "; " << OpenHint(error) << '\n';
    return false;
  }

  // No chip named: the header chip of a Raspberry Pi by its label (its
  // number differs between models and kernels), else gpiochip0.
  for (const char* label : kHeaderChipLabels) {
    errno = 0;
    chip_ = gpiod_chip_open_by_label(label);
    if (chip_ != nullptr) return true;
    const int error = errno;
    // ENOENT only means that no chip has this label, so the next label is tried. Any other error
    // stops the search with that error instead of falling back to gpiochip0.
    if (error == ENOENT) continue;
    diagnostics_ << "stepper-panel: cannot look for the GPIO header chip (" << label
                 << ") in /dev: " << Describe(error) << "; " << OpenHint(error) << '\n';
    return false;
  }
  errno = 0;
  chip_ = gpiod_chip_open_by_name(kFallbackGpioChip);
  if (chip_ != nullptr) {
    // The fallback is announced because gpiochip0 was chosen without a matching label.
    diagnostics_ << "stepper-panel: no Raspberry Pi header chip found; using " << chipDescription()
                 << " (name another with --port gpio:CHIP)\n";
    return true;
  }
  const int error = errno;
  if (error == ENOENT) {
    diagnostics_ << "stepper-panel: no GPIO chip: none labelled pinctrl-rp1, pinctrl-bcm2711 or "
                    "pinctrl-bcm2835, and no /dev/"
                 << kFallbackGpioChip
                 << "; run the panel on a Raspberry Pi (or another board with GPIO lines) "
                    "or name the chip with --port gpio:CHIP ("
                 << kListChips << ")\n";
  } else {
    diagnostics_ << "stepper-panel: cannot open the GPIO chip /dev/" << kFallbackGpioChip << ": "
                 << Describe(error) << "; " << OpenHint(error) << '\n';
  }
  return false;
}

void GpioPort::reportBusyLines() {
  // The line information was read when the lines were looked up, just before
  // the request, so it names whoever held them then.
  bool named = false;
  // num_lines was set by gpiod_chip_get_lines to eight, so bit indexes both the bulk and
  // choice_.lines.
  for (unsigned bit = 0; bit < lines_->num_lines; ++bit) {
    gpiod_line* line = lines_->lines[bit];
    if (!gpiod_line_is_used(line)) continue;
    const char* consumer = gpiod_line_consumer(line);
    diagnostics_ << "stepper-panel: line " << choice_.lines[bit] << " of " << chipDescription()
                 << " (data bit " << bit << ") is in use";
    if (consumer != nullptr && *consumer != '\0') diagnostics_ << " by \"" << consumer << "\"";
    diagnostics_ << "; stop the program that holds it (for a kernel driver, remove its overlay from "
                    "/boot/firmware/config.txt), or choose other lines with --port gpio:CHIP:L0,...,L7\n";
    named = true;
  }
  // When no looked-up line reports a user, the message points to gpioinfo instead.
  if (!named)
    diagnostics_ << "stepper-panel: a line of " << chipDescription()
                 << " is in use; `gpioinfo` shows who holds it: stop that program, or choose other "
                    "lines with --port gpio:CHIP:L0,...,L7\n";
}

bool GpioPort::requestLines() {
  gpiod_line_bulk_init(lines_.get());
  // The copy keeps choice_.lines const while giving the call the pointer it wants.
  std::array<unsigned, 8> offsets = choice_.lines;  // The v1 call takes them non-const.
  errno = 0;
  if (gpiod_chip_get_lines(chip_, offsets.data(), offsets.size(), lines_.get()) != 0) {
    const int error = errno;
    diagnostics_ << "stepper-panel: cannot look up lines " << offsets[0];
    for (std::size_t bit = 1; bit < offsets.size(); ++bit) diagnostics_ << ',' << offsets[bit];
    diagnostics_ << " on " << chipDescription() << ": " << Describe(error) << "; ";
    const unsigned count = gpiod_chip_num_lines(chip_);
    // EINVAL with a known line count names the valid range: a chip with 54 lines gives "0 to 53".
    if (error == EINVAL && count > 0)
      diagnostics_ << "the chip has lines 0 to " << count - 1 << ": choose lines on it";
    else
      diagnostics_ << "`gpioinfo` shows the chip's lines: choose lines on it";
    diagnostics_ << " with --port gpio:CHIP:L0,...,L7\n";
    return false;
  }
  const std::array<int, 8> low{};  // Outputs start low: no coil on.
  errno = 0;
  if (gpiod_line_request_bulk_output(lines_.get(), kConsumer, low.data()) != 0) {
    const int error = errno;
    // EBUSY means that another user holds at least one of the lines, so each held line is named.
    if (error == EBUSY) {
      reportBusyLines();
    } else {
      diagnostics_ << "stepper-panel: cannot request the eight lines of " << chipDescription()
                   << " as outputs: " << Describe(error) << "; " << OpenHint(error) << '\n';
    }
    return false;
  }
  // Set only after a successful request, so close releases only lines that were actually
  // requested.
  requested_ = true;
  return true;
}

bool GpioPort::open() {
  // Closing first means that a second open does not keep the earlier chip.
  close();
  if (!openChip()) return false;
  if (!requestLines()) {
    // The chip opened just before is closed as well, so a failed open leaves nothing held.
    close();
    return false;
  }
  return true;
}

void GpioPort::close() {
  // Lines are released before their chip is closed.
  if (requested_) gpiod_line_release_bulk(lines_.get());
  requested_ = false;
  if (chip_ != nullptr) gpiod_chip_close(chip_);
  chip_ = nullptr;
}

bool GpioPort::write(std::uint8_t lines) {
  if (!requested_) {
    diagnostics_ << "stepper-panel: write to the GPIO lines while they are not open\n";
    return false;
  }
  std::array<int, 8> levels{};
  // Bit n goes to lines[n]: 0x05 gives levels {1,0,1,0,0,0,0,0}, so choice_.lines[0] and
  // choice_.lines[2] go high.
  for (std::size_t bit = 0; bit < levels.size(); ++bit) levels[bit] = (lines >> bit) & 1;
  errno = 0;
  if (gpiod_line_set_value_bulk(lines_.get(), levels.data()) == 0) return true;
  const int error = errno;
  diagnostics_ << "stepper-panel: setting the eight lines of " << chipDescription()
               << " failed: " << Describe(error) << "; check that the chip is still there (`gpiodetect`)\n";
  return false;
}
