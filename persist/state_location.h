#pragma once
// Where the state is kept, and which entry in it belongs to this run: one
// state per port backend and device, because the simulated rotor is not the
// real one and two boards are two mounts.
#include <string>

#include "io/port_choice.h"

// The entry's key for a --port choice: "sim" (its failure-testing variants
// included), "ppdev", "ppdev:/dev/parport0", "io", "gpio:CHIP:5,13,...",
// "ftdi", "ftdi:SERIAL", "serial:/dev/ttyACM0".
std::string PortStateKey(const PortChoice& port);

// $XDG_STATE_HOME/stepper-panel (an absolute XDG_STATE_HOME only), else
// $HOME/.local/state/stepper-panel; empty when neither variable helps.
std::string DefaultStateFolder();

// The default file for `port`: the folder above and the key made safe for a
// file name ("sim.json", "serial-dev-ttyACM0.json"); empty without a folder.
std::string DefaultStateFile(const PortChoice& port);
