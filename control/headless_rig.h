#pragma once
// The controller on the virtual clock, with a recorded port and two recording
// sound players: the batch mode, the tests, the fuzz targets and the
// benchmarks all build the panel this way. The port is the simulated one
// unless a backend is given.
#include <memory>
#include <string_view>
#include <vector>

#include "control/controller.h"
#include "control/controller_access.h"
#include "io/recording_port.h"
#include "io/recording_sound_player.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"

class HeadlessRig {
 public:
  static constexpr LocalDateTime kDefaultStart{2005, 1, 12, 12, 0, 0, 0};

  // On its own virtual clock and the simulated port.
  explicit HeadlessRig(const LocalDateTime& start = kDefaultStart);
  // On `time` and the port `backend`, both made (and outliving) elsewhere;
  // the axes move by `profile` when one is given (copied).
  HeadlessRig(VirtualTime& time, PortOutput& backend, const MountProfile* profile = nullptr);
  HeadlessRig(const HeadlessRig&) = delete;
  HeadlessRig& operator=(const HeadlessRig&) = delete;

  // Start-up at virtual time 0. Raises error 999 when the port cannot open.
  void start() { access.start(); }

  // The operator's actions and the panel's attributes, by external name;
  // an unknown name is a mistake of the caller and throws std::invalid_argument.
  void click(std::string_view element);
  void type(std::string_view element, std::string_view text);
  std::string text(std::string_view element) const;
  Colour back(std::string_view element) const;
  // A state variable's value as printed ("" when empty).
  std::string state(std::string_view variable) const;
  // Lets `ms` virtual milliseconds pass, ticks and scheduled actions included.
  void run(std::int64_t ms) { time.runUntil(time.now() + ms); }

  // The values written to the port since the last look.
  std::vector<int> takeWrites();
  // "PLAYER FILE" for each cue played since the last look.
  std::vector<std::string> takeCues();

 private:
  HeadlessRig(std::unique_ptr<VirtualTime> ownTime, VirtualTime* clock, PortOutput* backend,
              const MountProfile* profile);
  std::unique_ptr<VirtualTime> ownTime_;

 public:
  VirtualTime& time;
  SimulatedPort simulated;
  RecordingPort port;
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer firstPlayer;
  RecordingSoundPlayer secondPlayer;
  int closes = 0;  // How often the panel has closed.
  Controller controller;
  ControllerAccess access;
};
