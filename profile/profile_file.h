#pragma once
// Reading a mount profile's bytes. A profile may be a symbolic link (to a
// shared collection of profiles, say), so links are followed; but anything
// that is not a regular file (a folder, a FIFO, a device) is refused at once,
// without waiting on it.
#include <string>

// The whole of the file at `path`; false, with `error` naming the path and
// what to do, when it cannot be read.
bool ReadProfileFile(const std::string& path, std::string& text, std::string& error);
