/*
 * Turns the command line into an Options record and supplies the --help text. ParseOptions hands a
 * copy of the arguments to TakeMqttOptions first, then walks what remains one argument at a time.
 * Each option that takes a value consumes the next argument through one shared lambda. After the
 * walk it rejects combinations that no mode can run and settles whether the default state location
 * applies. UsageText places the MQTT usage text between the fixed options text and the examples.
 */
#include "app/options.h"

#include "io/virtual_time.h"

// Stops at the first mistake, with `error` set. A repeated option that takes one value keeps the
// last one given, while --allow-origin collects every one.
std::optional<Options> ParseOptions(const std::vector<std::string>& given, std::string& error) {
  Options options;
  std::vector<std::string> arguments = given;  // Less the MQTT options, taken first.
  if (!TakeMqttOptions(arguments, options.mqtt, error)) return std::nullopt;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Returns the next argument and moves i onto it, so the loop's ++i lands on the following
    // option. For example, {"--port", "gpio"} reads "gpio" at i = 1 and the loop then ends. At the
    // last argument it sets `error` and returns null, and every caller then returns empty at once.
    auto value = [&]() -> const std::string* {
      if (i + 1 < arguments.size()) return &arguments[++i];
      error = argument + " needs a value";
      return nullptr;
    };
    // These are only flags: main acts on them once the whole line has parsed, so a mistake
    // elsewhere on the line still ends the run with the error rather than the help or the version.
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--script") {
      const std::string* file = value();
      if (file == nullptr) return std::nullopt;
      options.script = *file;
    } else if (argument == "--port") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      std::string why;
      const auto choice = ParsePortChoice(*text, &why);
      // A non-empty `why` gives the reason for the rejected text. An empty `why` is taken to mean
      // the backend name itself is unknown, and the message then lists every accepted form.
      if (!choice) {
        error = !why.empty() ? "--port " + *text + ": " + why
                             : "unknown port backend \"" + *text +
                                   "\" (use sim, sim:fail-init, sim:fail-write=N, ppdev[:DEVICE], io, "
                                   "gpio[:CHIP[:L0,...,L7]], ftdi[:SERIAL] or serial:DEVICE)";
        return std::nullopt;
      }
      options.port = *choice;
    } else if (argument == "--start-time") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      // Parses straight into options.startTime. Without --start-time, the default from Options
      // (2005-01-12T12:00:00.000) stays.
      if (!ParseStartTime(*text, options.startTime)) {
        error = "--start-time wants YYYY-MM-DDTHH:MM:SS[.mmm], not \"" + *text + "\"";
        return std::nullopt;
      }
    } else if (argument == "--serve" || argument == "--token-file" || argument == "--allow-origin") {
      // All three take one value. The --serve address is not checked here: StartRemote parses it
      // when the server starts, so a bad address shows up only then.
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      if (argument == "--serve")
        options.serve = *text;
      else if (argument == "--token-file")
        options.tokenFile = *text;
      else
        options.allowOrigins.push_back(*text);
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--state" || argument == "--mount") {
      const bool state = argument == "--state";
      const std::string* file = value();
      if (file == nullptr) return std::nullopt;
      // An explicit empty name is refused because elsewhere an empty stateFile or mountFile means
      // the option was not given: main and StateSettingsFor test empty(). Accepting it would
      // quietly fall back to the default state file or the built-in motors.
      if (file->empty()) {
        error = state ? "--state needs a file name"
                      : "--mount needs a profile file, such as profiles/classic.toml";
        return std::nullopt;
      }
      (state ? options.stateFile : options.mountFile) = *file;
    } else if (argument == "--fresh") {
      options.fresh = true;
    } else if (argument == "--no-mount") {
      // Only the flag is recorded here; it is not checked against the port backend.
      options.mountWindow = false;
    } else if (argument == "--trace" || argument == "--sounds") {
      const std::string* path = value();
      if (path == nullptr) return std::nullopt;
      (argument == "--trace" ? options.tracePath : options.soundsDir) = *path;
    } else {
      // Anything that is not an option also lands here, since no positional arguments are taken.
      error = "unknown argument \"" + argument + "\" (see --help)";
      return std::nullopt;
    }
  }
  // Checked after the loop, so the order does not matter: "--mqtt URL --headless" passes just as
  // "--headless --mqtt URL" does. Either way in is enough; --serve is not required when --mqtt is
  // given.
  if (options.headless && !options.serve && !options.mqtt) {
    error = "--headless needs --serve ADDR:PORT or --mqtt URL: without a window they are the only ways in";
    return std::nullopt;
  }
  // Options that do not start the real clock or a way in, such as --no-mount, --trace or --sounds,
  // may still be combined with --script.
  if (options.script && (options.serve || options.headless || options.mqtt)) {
    error = "--script runs on a virtual clock and cannot be combined with --serve, --headless or --mqtt";
    return std::nullopt;
  }
  // True only for the window and headless modes run without --state. For example, a plain
  // "stepper-panel" gives true, while "--script s.txt" or "--state x.json" gives false. The batch
  // mode therefore keeps no state unless given a file.
  options.defaultState = !options.script && options.stateFile.empty();
  return options;
}

// The raw strings are printed exactly as written, line breaks and indentation included, so the
// columns of the text line up as they appear here.
std::string UsageText() {
  return std::string(
             R"(Usage: stepper-panel [--port BACKEND] [--mount FILE] [--serve ADDR:PORT] [--mqtt URL]
                     [--state FILE] [--fresh]
       stepper-panel --headless [--serve ADDR:PORT] [--mqtt URL] [--port BACKEND] [--mount FILE]
                     [--state FILE] [--fresh]
       stepper-panel --script FILE [--port BACKEND] [--mount FILE]
                     [--start-time YYYY-MM-DDTHH:MM:SS[.mmm]] [--state FILE [--fresh]]

Operator panel for a two-axis stepper mount driven from the parallel port's
data lines (address 888).

Options:
  --port BACKEND   sim (default): the simulated port, no hardware;
                   sim:fail-init, sim:fail-write=N: a simulated port that fails
                   to open, or fails its N-th write;
                   ppdev[:DEVICE]: Linux's parallel-port driver (default: the
                   /dev/parportN at address 888);
                   io: direct port I/O (x86, needs CAP_SYS_RAWIO);
                   gpio[:CHIP[:L0,...,L7]]: GPIO lines through libgpiod, data
                   bit n on line Ln (default: the Raspberry Pi header chip,
                   GPIO 5,13,6,19,12,20,16,21; see docs/hardware.md);
                   ftdi[:SERIAL]: an FTDI FT232R/FT245R/FT232H USB board in
                   bit-bang mode, D0..D7 (default: the first one found);
                   serial:DEVICE: an Arduino Uno/Nano running firmware/ (flash
                   it with firmware/flash.sh DEVICE; see docs/hardware-serial.md).
  --mount FILE     the motors and the mount, from a TOML profile: steps and
                   gearing, drive mode, coil wiring, travel limits, speed and
                   ramp, backlash (profiles/*.toml; see docs/mount-profile.md).
                   Without it: the panel's own 1.8-degree motors in wave
                   drive, one step per 50 ms (profiles/classic.toml).
  --trace FILE     record every byte written to the port as a Value Change
                   Dump of the lines D0..D7 (microseconds from start), for
                   GTKWave, PulseView or sigrok-cli.
  --sounds DIR     look for the sound files in DIR alone.
  --no-mount       with the simulated port, do not open the "Simulated mount"
                   window that shows what the motors would do.
  --state FILE     keep the panel's state (targets, cycles, intermission, the
                   battery saver, each axis's position and coil phase) in FILE
                   (default: $XDG_STATE_HOME/stepper-panel/PORT.json, else
                   ~/.local/state/stepper-panel/PORT.json; the batch mode keeps
                   none unless given --state). See docs/state.md.
  --fresh          ignore the saved state this run (it is saved over as usual).
  --script FILE    batch mode: run the script FILE ("-": standard input) on a
                   virtual clock, with no window, and print what the panel, the
                   port and the sound players did.
  --start-time T   batch mode: the local time at virtual time 0
                   (default 2005-01-12T12:00:00.000).
  --serve ADDR:PORT  also serve the web panel and the JSON-RPC API (HTTP and
                   WebSocket) on ADDR:PORT; "PORT" alone means 127.0.0.1:PORT.
                   Any address other than loopback is reachable from the
                   network: the program says so at start. See docs/api.md.
  --headless       with --serve or --mqtt: no window, no display needed; the panel runs
                   on real timers and stops cleanly on SIGTERM or SIGINT.
  --token-file FILE  the API token (default $XDG_CONFIG_HOME/stepper-panel/token,
                   made with mode 0600 on first use). The panel's address with
                   the token is printed once to standard error at start.
  --allow-origin ORIGIN  also accept WebSocket connections from pages of ORIGIN
                   (e.g. https://panel.example.org behind a TLS proxy);
                   may be given more than once.
  --version        print the version and exit.
  --help           print this text and exit.
)") + MqttUsageText() +
         R"(
Examples:
  stepper-panel
      The panel on the simulated port, with the "Simulated mount" window
      beside it: nothing physical moves. How to operate the panel:
      docs/operating.md in the source, /usr/share/doc/stepper-panel/
      in the Debian package.
  stepper-panel --port gpio
      Two motors on a Raspberry Pi's GPIO header (you in the gpio group;
      wiring in docs/hardware.md).
  stepper-panel --serve 192.168.1.20:8080
      The window, and the same panel in browsers on the LAN: give this
      machine's own address, then open the address printed at start (it
      carries the token) on another machine.
  stepper-panel --headless --port gpio --mqtt mqtt://broker.lan --mqtt-id roof-camera
      A service with no window, driven over MQTT: the mount appears as
      stepper-panel/roof-camera/... on the broker (docs/mqtt.md).
)";
}
