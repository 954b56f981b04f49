#include "persist/durable_file.h"

#include "io/files/careful_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Cause() { return std::strerror(errno); }

// fsync of a folder makes the names created, removed or renamed in it durable.
bool SyncFolder(const std::string& folder, std::string& error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the folder " + folder + " to sync it: " + Cause();
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  if (!synced) error = "cannot sync the folder " + folder + " to the disk: " + Cause();
  ::close(fd);
  return synced;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  OpenedFile opened = OpenRegularFile(path, "the file");
  if (opened.outcome != OpenedFile::Outcome::Opened) {
    file.outcome = opened.outcome == OpenedFile::Outcome::Missing ? SmallFile::Outcome::Missing
                                                                  : SmallFile::Outcome::Failed;
    file.error = "it " + opened.problem;
    return file;
  }
  std::string error;
  if (!ReadAll(opened.fd.get(), limit, file.bytes, "the file", path, error)) {
    file.error = file.bytes.size() > limit ? "it is longer than " + std::to_string(limit) + " bytes" : error;
    return file;
  }
  file.outcome = SmallFile::Outcome::Read;
  return file;
}

bool WriteDurably(const std::string& path, std::string_view bytes, std::string& error) {
  // Not QSaveFile: it syncs the contents but ignores the sync's result (a
  // full disk can show only then), never syncs the folder, and a kill between
  // its link and its rename leaves a randomly named file behind each time (the
  // crash test saw one in 300 kills). One fixed name is enough here, since
  // only the holder of the state's lock writes.
  const std::string temporary = path + ".saving";
  // Made anew each time, never opened through whatever is at the name: a
  // link placed there would otherwise have its target overwritten. What a
  // kill left behind (or anything else at the name) is removed first.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove the old " + temporary + ": " + Cause();
    return false;
  }
  FileDescriptor created = CreateNewFile(temporary, "the file", 0644, error);
  if (!created.valid()) return false;
  const int fd = created.release();
  auto fail = [&](const std::string& what) {
    error = what + ": " + Cause();
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return fail("cannot write " + temporary);
    done += std::size_t(wrote);
  }
  // The contents reach the disk before the new name points at them.
  if (::fsync(fd) != 0) return fail("cannot sync " + temporary + " to the disk");
  if (::close(fd) != 0) {
    error = "cannot write " + temporary + ": " + Cause();
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temporary + " to " + path + ": " + Cause();
    ::unlink(temporary.c_str());
    return false;
  }
  return SyncFolder(FolderOf(path), error);
}

std::optional<std::string> SetAside(const std::string& path, const LocalDateTime& now, std::string& error) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, ".bad-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  std::string aside = path + stamp;
  for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) aside = path + stamp + "-" + std::to_string(n);
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    error = "cannot rename it to " + aside + ": " + Cause();
    return std::nullopt;
  }
  if (!SyncFolder(FolderOf(path), error)) return std::nullopt;
  return aside;
}

bool MakeFolder(const std::string& folder, std::string& error) {
  std::string sofar;
  std::size_t from = 0;
  while (from <= folder.size()) {
    const auto slash = folder.find('/', from);
    sofar = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
    if (!sofar.empty() && ::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create the folder " + sofar + ": " + Cause();
      return false;
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}
