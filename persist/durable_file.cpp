#include "persist/durable_file.h"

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

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.outcome = errno == ENOENT ? SmallFile::Outcome::Missing : SmallFile::Outcome::Failed;
    file.error = "cannot read it: " + Cause();
    return file;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.error = "cannot read it: " + Cause();
      break;
    }
    if (got == 0) {
      file.outcome = SmallFile::Outcome::Read;
      break;
    }
    file.bytes.append(buffer, std::size_t(got));
    if (file.bytes.size() > limit) {
      file.error = "it is longer than " + std::to_string(limit) + " bytes";
      break;
    }
  }
  ::close(fd);
  return file;
}

bool WriteDurably(const std::string& path, std::string_view bytes, std::string& error) {
  // Not QSaveFile: it syncs the contents but ignores the sync's result (a
  // full disk can show only then), never syncs the folder, and a kill between
  // its link and its rename leaves a randomly named file behind each time (the
  // crash test saw one in 300 kills). One fixed name is enough here, since
  // only the holder of the state's lock writes.
  const std::string temporary = path + ".saving";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + temporary + ": " + Cause();
    return false;
  }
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
