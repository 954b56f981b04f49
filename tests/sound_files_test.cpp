/*
 * Checks how SoundFiles looks a sound up across a list of directories, inside a temporary tree
 * that is built before each test and removed after it. A name resolves to its path in the earliest
 * listed directory that holds a file of exactly that name. completeDirectory names a directory
 * only once it holds every name in kCueFiles. ForThisProgram searches a non-empty override alone,
 * and otherwise gives a list of at least two directories that starts with ".".
 */
#include "io/sound_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class SoundFilesTest : public ::testing::Test {
 protected:
  // The process id in the name keeps two runs of the suite at once from sharing one tree.
  fs::path root = fs::temp_directory_path() / ("sound_files_test_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
  }
  void TearDown() override { fs::remove_all(root); }
  void touch(const fs::path& path) { std::ofstream(path) << "RIFF"; }
};

TEST_F(SoundFilesTest, FirstDirectoryWithAReadableFileWins) {
  touch(root / "second" / "bell.wav");
  touch(root / "second" / "engine starting.wav");
  touch(root / "first" / "engine starting.wav");
  const SoundFiles files({(root / "first").string(), (root / "second").string()});
  EXPECT_EQ(files.find("bell.wav"), (root / "second" / "bell.wav").string());
  // Both directories hold this name, so the file in "first", which is listed first, is the one
  // returned.
  EXPECT_EQ(files.find("engine starting.wav"), (root / "first" / "engine starting.wav").string());
  EXPECT_EQ(files.find("CHIMES.WAV"), std::nullopt);
  EXPECT_EQ(files.find("chimes.wav"), std::nullopt);  // Names are exact.
  // No directory holds every cue file yet, so none counts as complete.
  EXPECT_EQ(files.completeDirectory(), std::nullopt);

  for (const char* name : kCueFiles) touch(root / "second" / name);
  // Only "second" now holds the whole set, so it is the one named.
  EXPECT_EQ(files.completeDirectory(), (root / "second").string());
}

TEST_F(SoundFilesTest, TheOverrideIsSearchedAlone) {
  const SoundFiles files = SoundFiles::ForThisProgram((root / "first").string());
  EXPECT_EQ(files.directories(), std::vector<std::string>{(root / "first").string()});
  const SoundFiles usual = SoundFiles::ForThisProgram("");
  ASSERT_GE(usual.directories().size(), 2u);
  EXPECT_EQ(usual.directories().front(), ".");  // Bare names, as the program gives them.
}
