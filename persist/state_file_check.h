#pragma once
// Whether a file named with --state may become the panel's state file. The
// keeper replaces the file it saves to and sets aside one it cannot read, so
// a mistyped name must never reach it: a folder, a device or someone's
// document is refused before anything is opened for writing.
#include <string>
#include <string_view>

// True when `head`, the first bytes of a file, begin like a state file
// written by any version: an object whose first member is the format's name.
bool StartsLikeStateFile(std::string_view head);

// Empty when `path` may be used: nothing is there yet, or it is a regular
// file in `defaultFolder` (the panel's own), or one that starts like a state
// file. Otherwise what is wrong, naming the path and saying what to do.
std::string StateFileRefusal(const std::string& path, const std::string& defaultFolder);
