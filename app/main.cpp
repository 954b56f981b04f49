// stepper-panel: the window, the batch mode with --script, or headless with --headless.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "batch/batch_mode.h"
#include "io/sound_files.h"
#include "persist/state_file_check.h"
#include "persist/state_location.h"
#include "profile/profile_reader.h"

#ifdef STEPPER_HAVE_WINDOW
#include "app/headless_mode.h"
#include "app/window_mode.h"
#endif

#ifndef STEPPER_VERSION
#define STEPPER_VERSION "0"
#endif

int main(int argc, char** argv) {
  // Dates and times follow the process locale; numbers never do (the
  // conversions read and write the point whatever the locale says).
  std::setlocale(LC_ALL, "");

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(arguments, error);
  if (!options) {
    std::cerr << "stepper-panel: " << error << '\n';
    return 2;
  }
  if (options->help) {
    std::cout << UsageText();
    return 0;
  }
  if (options->version) {
    std::cout << "stepper-panel " << STEPPER_VERSION << '\n';
    const auto sounds = SoundFiles::ForThisProgram(options->soundsDir).completeDirectory();
    std::cout << "sounds: " << (sounds ? *sounds : std::string("not found (the cues stay silent)")) << '\n';
    return 0;
  }
  if (!options->mountFile.empty()) {
    // Every mode reads the profile before anything starts: a mistake in it
    // stops the program here, not halfway through a move.
    options->mount = ReadMountProfile(options->mountFile, error);
    if (!options->mount) {
      std::cerr << "stepper-panel: " << error << '\n';
      return 2;
    }
  }
  if (!options->stateFile.empty()) {
    // Before anything starts: the keeper would replace or set aside the file.
    const std::string refusal = StateFileRefusal(options->stateFile, DefaultStateFolder());
    if (!refusal.empty()) {
      std::cerr << "stepper-panel: " << refusal << '\n';
      return 2;
    }
  }
  if (options->script) {
    BatchOptions batch;
    batch.scriptPath = *options->script;
    batch.port = options->port;
    batch.startTime = options->startTime;
    batch.tracePath = options->tracePath;
    batch.statePath = options->stateFile;
    batch.fresh = options->fresh;
    batch.mount = options->mount;
    return RunBatch(batch, std::cin, std::cout, std::cerr);
  }
#ifdef STEPPER_HAVE_WINDOW
  if (options->headless) return RunHeadless(argc, argv, *options);
  return RunWindow(argc, argv, *options);
#else
  std::cerr << "stepper-panel: this build has no window; use --script FILE\n";
  return 2;
#endif
}
