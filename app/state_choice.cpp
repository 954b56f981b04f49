/*
 * Picks the state file: --state FILE first, else the port's default location when defaultState is
 * set, with a warning when that location cannot be found.
 */
#include "app/state_choice.h"

#include "persist/state_location.h"

StateSettings StateSettingsFor(const Options& options, std::string& warning) {
  StateSettings settings{options.stateFile, PortStateKey(options.port), options.fresh};
  if (settings.file.empty() && options.defaultState) {
    settings.file = DefaultStateFile(options.port);
    if (settings.file.empty())
      warning =
          "neither XDG_STATE_HOME nor HOME is set, so the panel's state is not kept (use --state FILE).";
  }
  return settings;
}
