// The profile's file: a missing one, a folder, a FIFO (refused at once, never
// waited on), one far too long, and a symbolic link to a profile (followed:
// profiles may live in a shared collection).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "profile/profile_reader.h"
#include "tests/profile/profile_folder.h"

namespace {

const std::string kProfile = "name = \"linked\"\n" + kLeastProfile;

TEST(MountProfileFile, WhatIsNotAProfileFileIsRefusedNamingThePath) {
  ProfileFolder folder;
  std::filesystem::create_directory(folder.path("folder.toml"));
  folder.write("long.toml", std::string(2 << 20, '#'));
  struct Case {
    std::string path, said;
  };
  for (const Case& c :
       {Case{folder.path("missing.toml"),
             "cannot open the mount profile " + folder.path("missing.toml") + ": No such file or directory"},
        Case{folder.path("folder.toml"),
             "the mount profile " + folder.path("folder.toml") + " is a folder, not a file"},
        Case{"/dev/null", "the mount profile /dev/null is a device"},
        Case{folder.path("long.toml"),
             "the mount profile " + folder.path("long.toml") + " is longer than 1048576 bytes"}}) {
    std::string error;
    EXPECT_FALSE(ReadMountProfile(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST(MountProfileFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  ProfileFolder folder;
  const std::string fifo = folder.path("fifo.toml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] {
    std::string error;
    const bool ok = ReadMountProfile(fifo, error).has_value();
    return std::make_pair(ok, error);
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waits on the FIFO for a writer";
    // Be that writer, so the read ends and the test with it.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  const auto [ok, error] = read.get();
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("the mount profile " + fifo + " is a FIFO, not a file"), std::string::npos) << error;
}

TEST(MountProfileFile, ASymbolicLinkToAProfileIsFollowed) {
  ProfileFolder folder;
  const std::string target = folder.write("real.toml", kProfile);
  const std::string link = folder.path("link.toml");
  std::filesystem::create_symlink(target, link);
  std::string error;
  const auto profile = ReadMountProfile(link, error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->name, "linked");
  EXPECT_EQ(profile->file, link);  // Messages name the path the user gave.
}

}  // namespace
