#pragma once
// Opening files at paths someone else may have prepared: the state file and
// its companions, the token, the MQTT credentials and certificate authority.
// Nothing here follows a symbolic link, hands a descriptor to a program this
// one starts, or waits on a FIFO or a device: a file that is not a regular
// file is refused with a message that names it.
#include <sys/stat.h>

#include <cstddef>
#include <string>

// Owns one open file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

struct OpenedFile {
  enum class Outcome { Opened, Missing, Refused };
  Outcome outcome = Outcome::Refused;
  FileDescriptor fd;
  struct stat info {};
  int cause = 0;        // The open's errno when it failed.
  std::string problem;  // Missing and Refused: what is wrong, after the file's name ("is a FIFO, ...").
  std::string error;    // The same, naming `what` and the path first.
};

// Opens the existing regular file `path` for reading (`forWriting`: for
// reading and writing). `what` names it in errors: "the token file".
OpenedFile OpenRegularFile(const std::string& path, const std::string& what, bool forWriting = false);

// Creates `path`, which must not exist yet, for writing with `mode`. An
// invalid descriptor, with `error` set and errno kept, when it cannot.
FileDescriptor CreateNewFile(const std::string& path, const std::string& what, mode_t mode,
                             std::string& error);

// Empty when the open file belongs to the user this program runs as and no
// one else may read or write it; otherwise what is wrong and the command that
// puts it right.
std::string PrivateFileProblem(const OpenedFile& file, const std::string& path, const std::string& what);

// Empty when files made in `folder` cannot be replaced by other users: it is
// not writable by group or others, unless it is sticky and ours.
std::string SharedFolderProblem(const std::string& folder);

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

// What kind of file `mode` describes, when it is not a regular file: "a folder".
std::string KindOf(mode_t mode);

// Reads what is left of `fd`, at most `limit` bytes. False, with `error`
// naming `what` and `path`, when reading fails or the file is longer.
bool ReadAll(int fd, std::size_t limit, std::string& bytes, const std::string& what, const std::string& path,
             std::string& error);
