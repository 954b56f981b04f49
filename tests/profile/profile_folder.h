/*
 * Gives each test a new, uniquely named folder made by mkdtemp, and removes it with everything in
 * it when the object is destroyed. The folder goes under TMPDIR when that is an absolute path, and
 * under /tmp otherwise. path and write name and fill files inside it. Copying is deleted, so only
 * one object ever removes a given folder. kLeastProfile holds the smallest text with both axes,
 * and PrintTo lets gtest show an AxisProfile key by key when an expectation fails.
 */
#pragma once
// A scratch folder for profile files, removed with everything in it.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "model/mount_profile.h"

class ProfileFolder {
 public:
  ProfileFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored, and /tmp is used instead.
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/stepper-profile-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ProfileFolder() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;

  std::string path(const std::string& name) const { return path_ + "/" + name; }
  // Writes `text` to `name` in the folder; returns its path.
  std::string write(const std::string& name, const std::string& text) const {
    // The temporary stream truncates any earlier file of that name, and it is flushed and closed
    // at the end of this statement. The file is therefore complete before its path is returned.
    std::ofstream(path(name)) << text;
    return path(name);
  }

 private:
  std::string path_;
};

// Readable failures: an axis as its keys.
// Both axes with only the keys every profile needs.
inline const std::string kLeastProfile = R"(
[horizontal]
motor_steps = 200
max_speed = 36

[vertical]
motor_steps = 200
max_speed = 36
)";

inline void PrintTo(const AxisProfile& axis, std::ostream* out) {
  // A limit that is not set prints as "none". The drive enum is cast to int so that it prints as a
  // number.
  auto limit = [](const std::optional<double>& value) { return value ? std::to_string(*value) : "none"; };
  *out << "{name " << axis.name << ", motor_steps " << axis.motorStepsPerRevolution << ", gear_ratio "
       << axis.gearRatio << ", drive " << int(axis.drive) << ", coil_order " << axis.coilOrder[0]
       << axis.coilOrder[1] << axis.coilOrder[2] << axis.coilOrder[3] << ", inverted " << axis.inverted
       << ", min " << limit(axis.minimum) << ", max " << limit(axis.maximum) << ", max_speed "
       << axis.maxSpeed << ", acceleration " << axis.acceleration << ", start_speed " << axis.startSpeed
       << ", backlash " << axis.backlash << ", pull_out_rate " << axis.simulation.pullOutRate
       << ", max_acceleration " << axis.simulation.maxAcceleration << "}";
}
