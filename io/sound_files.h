#pragma once
// Where the six cue files are found. The program names them bare, as given:
// looked up in the current directory first, then beside the installed
// program (../share/stepper-panel/sounds), then in the installed data
// directory, then in the build tree; --sounds DIR searches DIR alone.
#include <optional>
#include <string>
#include <vector>

class SoundFiles {
 public:
  explicit SoundFiles(std::vector<std::string> directories) : directories_(std::move(directories)) {}
  // The search for this program: `override` (--sounds) alone if given.
  static SoundFiles ForThisProgram(const std::string& override);

  // The path of the readable file `name` in the first directory that has it.
  std::optional<std::string> find(const std::string& name) const;
  // The first directory that holds every cue file, for --version.
  std::optional<std::string> completeDirectory() const;
  const std::vector<std::string>& directories() const { return directories_; }

 private:
  std::vector<std::string> directories_;
};

// The cue files, named as the program plays them.
extern const char* const kCueFiles[6];
