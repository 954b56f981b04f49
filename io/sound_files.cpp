/*
 * Locates the panel's cue sounds. A search path is built once: an override alone, or else the
 * working directory, a share directory beside the executable and any build-time directories.
 * Lookups return the first path that is a readable regular file.
 */
#include "io/sound_files.h"

#include <unistd.h>

#include <filesystem>

const char* const kCueFiles[6] = {"arrow_x.wav", "bell.wav",   "complete.wav",
                                  "notify.wav",  "CHIMES.WAV", "engine starting.wav"};

namespace {
bool readableFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}
}  // namespace

SoundFiles SoundFiles::ForThisProgram(const std::string& override) {
  // An override replaces the whole search path.
  if (!override.empty()) return SoundFiles({override});
  std::vector<std::string> directories{"."};
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // If /proc/self/exe cannot be read, the share directory is left out.
  if (!error)
    directories.push_back(
        (executable.parent_path() / ".." / "share" / "stepper-panel" / "sounds").lexically_normal());
#ifdef STEPPER_DATA_SOUNDS
  directories.emplace_back(STEPPER_DATA_SOUNDS);
#endif
#ifdef STEPPER_BUILD_SOUNDS
  directories.emplace_back(STEPPER_BUILD_SOUNDS);
#endif
  return SoundFiles(std::move(directories));
}

std::optional<std::string> SoundFiles::find(const std::string& name) const {
  for (const std::string& directory : directories_) {
    // "." yields the bare name, resolved against the working directory.
    const std::string path = directory == "." ? name : directory + "/" + name;
    if (readableFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> SoundFiles::completeDirectory() const {
  for (const std::string& directory : directories_) {
    bool all = true;
    // All six cue files must sit in one directory; the first such directory is returned.
    for (const char* name : kCueFiles) all = all && readableFile(directory + "/" + name);
    if (all) return directory;
  }
  return std::nullopt;
}
