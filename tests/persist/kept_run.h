#pragma once
// One run of the panel on the headless rig with a state keeper on a file:
// constructed = started and restored; close() is the panel's close, and
// destroying it without close() is a run that ended abruptly (a crash).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "persist/durable_file.h"
#include "persist/state_format.h"
#include "persist/state_keeper.h"

struct KeptRun {
  explicit KeptRun(const std::string& file, bool fresh = false, const std::string& key = "sim")
      : keeper(rig.controller, rig.time, {file, key, fresh},
               [this](const std::string& m) { said.push_back(m); }) {
    rig.start();
    keeper.restore();
  }
  void close() { rig.access.close(); }
  KeptState kept() const { return rig.controller.keptState(); }

  HeadlessRig rig;
  std::vector<std::string> said;
  StateKeeper keeper;
};

// What a fresh panel keeps right after start-up.
inline KeptState HeadlessRigDefaults() {
  HeadlessRig rig;
  rig.start();
  return rig.controller.keptState();
}

// A fresh folder for state files, removed with everything in it afterwards.
class StateFolder {
 public:
  // In $TMPDIR (else /tmp), or in `base`.
  explicit StateFolder(std::string base = {}) {
    const char* tmp = std::getenv("TMPDIR");
    if (base.empty()) base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string pattern = base + "/stepper-state-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~StateFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name = "state.json") const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string path_;
};

inline std::string Contents(const std::string& path) {
  const SmallFile file = ReadSmallFile(path, 1 << 20);
  return file.outcome == SmallFile::Outcome::Read ? file.bytes : "(" + file.error + ")";
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::string error;
  ASSERT_TRUE(WriteDurably(path, bytes, error)) << error;
}

// This port's entry as the file holds it now (the test fails without one).
inline SavedEntry EntryIn(const std::string& path, const std::string& key = "sim") {
  const ParsedState parsed = ParseStateFile(Contents(path));
  EXPECT_EQ(parsed.verdict, ParsedState::Verdict::Valid) << parsed.problem;
  const auto entry = parsed.entries.find(key);
  if (entry == parsed.entries.end()) {
    ADD_FAILURE() << "no entry " << key << " in " << path;
    return {};
  }
  return entry->second;
}
