#pragma once
// Which state file a run keeps (docs/state.md), from its options: the window
// and headless modes share this.
#include <string>

#include "app/options.h"
#include "persist/state_keeper.h"

// --state FILE, else the default location for the port when the mode keeps
// one, else nothing. `warning` is set when the default location cannot be
// found (neither XDG_STATE_HOME nor HOME set): nothing is kept then.
StateSettings StateSettingsFor(const Options& options, std::string& warning);
