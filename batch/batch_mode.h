#pragma once
// The batch mode: the controller runs headless on a virtual clock, driven by
// a script, and prints what the panel, the port and the players did.
#include <iosfwd>
#include <optional>
#include <string>

#include "io/clock.h"
#include "io/port_choice.h"
#include "model/mount_profile.h"

struct BatchOptions {
  std::string scriptPath;  // "-" reads standard input.
  PortChoice port;
  std::string tracePath;
  LocalDateTime startTime{2005, 1, 12, 12, 0, 0, 0};
  std::string statePath;  // --state FILE; empty: no state kept (the default).
  bool fresh = false;     // --fresh
  // --mount FILE, already read; none: the panel's own motors and motion.
  std::optional<MountProfile> mount;
};

// Runs the script; returns the exit status: 0 at the end of the script, 1
// after an error that escaped a handler, 2 for a script that cannot be read
// or understood.
int RunBatch(const BatchOptions& options, std::istream& standardInput, std::ostream& out, std::ostream& err);
