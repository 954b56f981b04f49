// What others can leave at the state's known paths: links at the temporary
// and lock names, FIFOs and devices as the state file, and names given with
// --state that are not the panel's to replace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "persist/durable_file.h"
#include "persist/state_file_check.h"
#include "persist/state_lock.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file through its stream buffer, following symbolic links, so a test can see
// whether a write reached the target a link points at.
std::string Contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets a folder named after the process id in the system temporary directory, with an
// "own" subfolder that stands for the panel's own folder; victim_ lies outside that folder, so
// TearDown's remove_all does not reach it.
class CarefulOpens : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("careful-opens-" + std::to_string(::getpid()));
    // Clears a folder left behind by an earlier process that had the same pid, so the links and
    // FIFOs below can be created.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "own");
    // The victim stands for one of the user's files that a link at one of the state's names could
    // lead a write into; tests compare its text after each attempt.
    std::ofstream(victim_) << "the user's own words\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string victim_ =
      (fs::temp_directory_path() / ("careful-victim-" + std::to_string(::getpid()))).string();
};

// A link planted at the ".saving" name must be replaced, not followed: the victim keeps its text,
// the state file gets the new bytes and nothing is left at the temporary name.
TEST_F(CarefulOpens, ALinkAtTheTemporaryNameIsReplacedNotWrittenThrough) {
  fs::create_symlink(victim_, at("state.json.saving"));
  std::string error;
  ASSERT_TRUE(WriteDurably(at("state.json"), "{}\n", error)) << error;
  EXPECT_EQ(Contents(victim_), "the user's own words\n");
  EXPECT_EQ(Contents(at("state.json")), "{}\n");
  // symlink_status looks at the link itself, so a link left at that name still counts as existing
  // here even if its target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("state.json.saving"))));
  fs::remove(victim_);
}

// The link points at a name that does not exist yet, so an open that followed links and created
// files would make that target appear; nothing may appear, and the error must name the link.
TEST_F(CarefulOpens, ALinkAtTheLockNameCreatesNothingAndIsRefused) {
  const std::string target = at("made-through-the-link");
  fs::create_symlink(target, at("state.json.lock"));
  StateLock lock;
  std::string error;
  EXPECT_EQ(lock.take(at("state.json.lock"), error), StateLock::Outcome::Failed);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST_F(CarefulOpens, SpecialFilesAndLinksAreRefusedWithoutWaiting) {
  // A FIFO with no writer would hold a blocking open for ever.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink(victim_, at("link"));
  struct Case {
    std::string path, said;
  };
  // Each case pairs a path with a word its error must contain; /dev/zero is a device that never
  // reaches end of file, and the folder is dir_ itself.
  for (const Case& c : {Case{at("fifo"), "FIFO"}, Case{at("link"), "symbolic link"},
                        Case{dir_.string(), "folder"}, Case{"/dev/zero", "device"}}) {
    // Both the bounded read and the lock must refuse each case; a blocked open on the FIFO would
    // hang the test instead of failing it.
    const SmallFile read = ReadSmallFile(c.path, 1000);
    EXPECT_EQ(read.outcome, SmallFile::Outcome::Failed) << c.path;
    EXPECT_NE(read.error.find(c.said), std::string::npos) << read.error;
    StateLock lock;
    std::string error;
    EXPECT_EQ(lock.take(c.path, error), StateLock::Outcome::Failed) << c.path;
  }
  fs::remove(victim_);
}

// StateFileRefusal takes the path given with --state and the panel's own folder, and returns an
// empty string when the path may be taken, otherwise the message to show.
TEST_F(CarefulOpens, OnlyTheStatesOwnFilesAreTakenWithState) {
  const std::string own = (dir_ / "own").string();
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  std::ofstream(at("own/odd.json")) << "not a state file";
  // This file and indented.json are cut off before their end and are not valid JSON, yet both are
  // taken, so the check does not need the whole file to parse.
  std::ofstream(at("compact.json")) << R"({"format": "stepper-panel state", "version": 1, "ports": {)";
  std::ofstream(at("indented.json")) << "{\n    \"format\": \"stepper-panel state\",\n    \"ports\": {}\n";
  std::ofstream(at(".bashrc")) << "export PATH=$HOME/bin:$PATH\n";
  std::ofstream(at("empty"));
  std::ofstream(at("other-format.json")) << R"({"format": "something else", "version": 1})";
  // The target compact.json is taken on its own, so this refusal comes from the link alone.
  fs::create_symlink(at("compact.json"), at("linked.json"));
  struct Case {
    std::string path;
    bool taken;
    std::string said;
  };
  const Case cases[] = {
      {at("missing.json"), true, ""},
      {at("own/odd.json"), true, ""},  // In the panel's own folder.
      {at("compact.json"), true, ""},
      {at("indented.json"), true, ""},
      {dir_.string(), false, "is a folder"},
      {"/", false, "is a folder"},
      {at("fifo"), false, "is a FIFO"},
      {"/dev/null", false, "is a device"},
      {at(".bashrc"), false, "is not a stepper-panel state file"},
      {at("empty"), false, "is not a stepper-panel state file"},
      {at("other-format.json"), false, "is not a stepper-panel state file"},
      {at("linked.json"), false, "symbolic link"},
  };
  for (const Case& c : cases) {
    const std::string refusal = StateFileRefusal(c.path, own);
    EXPECT_EQ(refusal.empty(), c.taken) << c.path << ": " << refusal;
    if (c.taken) continue;
    EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
    // Every refusal quotes the option as given, "--state " then the path and a space, and asks the
    // user to choose another file.
    EXPECT_NE(refusal.find("--state " + c.path + " "), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("choose another file"), std::string::npos) << refusal;
  }
}

}  // namespace
