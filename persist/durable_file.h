#pragma once
// Files that survive a kill or a power cut: a new version replaces the old
// one whole or not at all, and is on the disk when the call returns.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "io/files/careful_file.h"  // FolderOf
#include "model/local_date_time.h"

struct SmallFile {
  enum class Outcome { Read, Missing, Failed };
  Outcome outcome = Outcome::Failed;
  std::string bytes;
  std::string error;  // Failed: why, naming the file.
};

// Reads a whole file of at most `limit` bytes; a longer one fails.
SmallFile ReadSmallFile(const std::string& path, std::size_t limit);

// Replaces `path` with `bytes`: a temporary file in the same folder, its
// contents synced to the disk, renamed over the old file, and the folder
// synced so the rename itself is on the disk. False with `error` set (naming
// the file and the cause) when any step fails; the old file is then intact.
bool WriteDurably(const std::string& path, std::string_view bytes, std::string& error);

// Renames `path` to `path.bad-YYYYMMDD-HHMMSS` (with -2, -3, ... when that
// exists), `now` giving the time, and syncs the folder. The new name, or
// empty with `error` set.
std::optional<std::string> SetAside(const std::string& path, const LocalDateTime& now, std::string& error);

// Creates `folder` and its missing parents (mode 0700). False with `error` set.
bool MakeFolder(const std::string& folder, std::string& error);
