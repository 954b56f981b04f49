/*
 * Turns a --port choice into the key of its entry in the state file, and finds the default folder
 * and file name for that state from the environment. DefaultStateFile builds on the other two: it
 * takes the folder and turns the key into a file name.
 */
#include "persist/state_location.h"

#include <cstdlib>

std::string PortStateKey(const PortChoice& port) {
  using Backend = PortChoice::Backend;
  switch (port.backend) {
    case Backend::Simulated: return "sim";
    // An empty device gives the bare key "ppdev", so every unnamed ppdev choice shares one entry.
    case Backend::Ppdev: return port.device.empty() ? "ppdev" : "ppdev:" + port.device;
    case Backend::DirectIo: return "io";
    case Backend::Gpio: {
      std::string key = "gpio:" + port.gpio.chip + ":";
      for (std::size_t bit = 0; bit < port.gpio.lines.size(); ++bit) {
        if (bit > 0) key += ',';
        key += std::to_string(port.gpio.lines[bit]);
      }
      return key;
    }
    case Backend::Ftdi: return port.ftdi.serial.empty() ? "ftdi" : "ftdi:" + port.ftdi.serial;
    // Serial leaves the switch and reaches the final return, so its key names the device, as in
    // "serial:/dev/ttyACM0".
    case Backend::Serial: break;
  }
  return "serial:" + port.device;
}

std::string DefaultStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute path counts; a relative or empty XDG_STATE_HOME falls through to HOME.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/stepper-panel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/stepper-panel";
  return {};
}

std::string DefaultStateFile(const PortChoice& port) {
  const std::string folder = DefaultStateFolder();
  if (folder.empty()) return {};
  // Letters, digits, '.', '_' and '-' stay; each run of anything else becomes
  // one '-'. Two keys that end up alike share a file but not an entry.
  std::string name;
  // "serial:/dev/ttyACM0" gives "serial-dev-ttyACM0": ":/" becomes one '-'.
  for (const char c : PortStateKey(port)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (plain)
      name += c;
    else if (name.empty() || name.back() != '-')
      name += '-';
  }
  return folder + "/" + name + ".json";
}
