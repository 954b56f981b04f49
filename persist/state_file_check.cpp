/*
 * Decides whether a --state path may be used before anything is written to it. lstat looks at the
 * name itself without following a link, and a missing name passes. A regular file or a link in the
 * panel's own folder passes without being read; elsewhere only a regular file whose first bytes
 * start like a state file passes. Each refusal comes back as one message built by Refused.
 */
#include "persist/state_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/files/careful_file.h"
#include "persist/durable_file.h"
#include "persist/state_format.h"

namespace {

constexpr std::size_t kHeadBytes = 256;

void SkipSpace(std::string_view& text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
}

bool Take(std::string_view& text, std::string_view expected) {
  SkipSpace(text);
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

// Compared by device and inode, so two spellings of the same folder match; an empty default folder
// never matches.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return !b.empty() && ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string Refused(const std::string& path, const std::string& what) {
  return "--state " + path + " " + what + ": choose another file for the panel's state (nothing was changed)";
}

}  // namespace

// Whitespace may sit between the tokens, so { "format" : followed by the quoted name still passes.
bool StartsLikeStateFile(std::string_view head) {
  // The writer sorts the keys, so "format" always comes first.
  const std::string name = "\"" + std::string(kStateFormatName) + "\"";
  return Take(head, "{") && Take(head, "\"format\"") && Take(head, ":") && Take(head, name);
}

std::string StateFileRefusal(const std::string& path, const std::string& defaultFolder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Nothing there: the keeper makes the file (and says so if it cannot).
    return {};
  }
  const bool ownFolder = SameFolder(FolderOf(path), defaultFolder);
  if (S_ISLNK(info.st_mode) && !ownFolder)
    return Refused(path, "is a symbolic link, which is never followed");
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    return Refused(path, "is " + KindOf(info.st_mode) + ", not a state file");
  if (ownFolder) return {};
  OpenedFile file = OpenRegularFile(path, "--state");
  if (file.outcome != OpenedFile::Outcome::Opened) return Refused(path, file.problem);
  char head[kHeadBytes];
  ssize_t got = 0;
  // One read, retried only when interrupted; it may return fewer than kHeadBytes, and only what it
  // returned is checked.
  do got = ::read(file.fd.get(), head, sizeof head);
  while (got < 0 && errno == EINTR);
  if (got < 0) return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
  if (!StartsLikeStateFile(std::string_view(head, std::size_t(got))))
    return Refused(path, "is not a stepper-panel state file, and saving would replace it");
  return {};
}
