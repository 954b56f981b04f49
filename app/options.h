#pragma once
// The command line of stepper-panel.
#include <optional>
#include <string>
#include <vector>

#include "io/clock.h"
#include "io/port_choice.h"
#include "model/mount_profile.h"
#include "mqtt/mqtt_settings.h"

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> script;  // --script FILE: the batch mode.
  PortChoice port;
  LocalDateTime startTime{2005, 1, 12, 12, 0, 0, 0};
  std::string tracePath;             // --trace FILE.vcd
  std::string soundsDir;             // --sounds DIR
  bool mountWindow = true;           // --no-mount turns the simulated mount's window off.
  std::optional<MqttSettings> mqtt;  // --mqtt URL and its companions.
  // The remote server (remote/): web panel and JSON-RPC.
  std::optional<std::string> serve;       // --serve ADDR:PORT
  bool headless = false;                  // --headless: no window; needs --serve.
  std::string tokenFile;                  // --token-file FILE (default: see DefaultTokenPath).
  std::vector<std::string> allowOrigins;  // --allow-origin ORIGIN, repeatable.
  // The panel's state across restarts (docs/state.md): --state FILE in every
  // mode; else the default location where ParseOptions sets defaultState
  // (the window and headless modes); else none (the batch mode, Options{}).
  std::string stateFile;
  bool defaultState = false;
  bool fresh = false;  // --fresh: ignore the saved state this run.
  // The mount profile (docs/mount-profile.md): --mount FILE names it, and
  // main reads it into `mount` before any mode starts; none: the panel's own
  // motors and motion.
  std::string mountFile;
  std::optional<MountProfile> mount;
};

// Reads the arguments (without the program name); on a mistake, returns
// empty and sets `error` to a sentence naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string UsageText();
