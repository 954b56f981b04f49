#pragma once
// Reads a mount profile (--mount FILE), a TOML file whose keys are described
// in docs/mount-profile.md, into the values of model/mount_profile.h.
#include <optional>
#include <string>
#include <string_view>

#include "model/mount_profile.h"

// The profile in the file at `path` (kept in MountProfile::file). Empty, with
// `error` set to one line that names the file, the line, the key and what is
// allowed there, when the file cannot be read or is not a valid profile.
std::optional<MountProfile> ReadMountProfile(const std::string& path, std::string& error);

// The same for a profile's text already read; `path` names it in messages.
std::optional<MountProfile> ParseMountProfile(std::string_view text, const std::string& path,
                                              std::string& error);
