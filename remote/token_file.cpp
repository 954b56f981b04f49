/*
 * Finds, loads, creates and compares the API token. LoadOrCreateToken opens the path, and a
 * missing file leads to createToken. That function draws 32 bytes from getrandom, hex-encodes them
 * and makes the parent folders. It stops when SharedFolderProblem reports one, and otherwise
 * writes the token into a newly created 0600 file, removing that file if the write or close fails.
 * An existing file must pass PrivateFileProblem and is read with a 512-byte limit before its
 * trimmed text is checked.
 */
#include "remote/token_file.h"

#include "io/files/careful_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kRandomBytes = 32;
constexpr std::size_t kMinimumLength = 32;  // 128 bits as hex digits.
constexpr std::size_t kMaxFileBytes = 512;

std::string why(const std::string& what, const std::string& path) {
  // errno must still hold the failing call's code, so this runs right after that call.
  return what + " " + path + ": " + std::strerror(errno);
}

// Makes each missing folder of `path`'s parent, readable by its owner alone.
bool makeParents(const std::string& path, std::string& error) {
  // Starting at 1 skips a leading slash; for "/a/b/token" it makes "/a" then "/a/b". An existing
  // folder is not an error, and its mode is left unchanged.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = why("cannot create the folder", folder);
      return false;
    }
  }
  return true;
}

std::optional<std::string> createToken(const std::string& path, std::string& error) {
  std::array<unsigned char, kRandomBytes> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    // An interrupted call is retried. A short read advances `got` and asks only for the rest,
    // while zero or any other error gives up.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = why("cannot read the system's random source for", path);
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  // Each byte gives two digits, high nibble first: 0xA7 becomes "a7", so the 32 bytes become 64
  // characters.
  for (const unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 0xF];
  }
  if (!makeParents(path, error)) return std::nullopt;
  // Whoever can write the folder could swap the file for one whose token
  // they know.
  const std::string folder = FolderOf(path);
  if (const std::string problem = SharedFolderProblem(folder); !problem.empty()) {
    error = "the token file " + path + " is not made: " + problem;
    return std::nullopt;
  }
  // O_EXCL: two programs starting at once never overwrite each other's token.
  const int fd = CreateNewFile(path, "the token file", 0600, error).release();
  if (fd < 0) return std::nullopt;
  const std::string line = token + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool closed = ::close(fd) == 0;
  // The unlink means the next start makes a fresh token rather than loading a partial one.
  if (!written || !closed) {
    error = why("cannot write the token file", path);
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return token;
}
}  // namespace

std::string DefaultTokenPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // Only an absolute XDG_CONFIG_HOME counts. A relative or empty one falls back to $HOME/.config,
  // and with no HOME the base is ./.config.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config";
  }
  return base + "/stepper-panel/token";
}

std::optional<std::string> LoadOrCreateToken(const std::string& path, std::string& error) {
  const OpenedFile file = OpenRegularFile(path, "the token file");
  if (file.outcome == OpenedFile::Outcome::Missing) return createToken(path, error);
  if (file.outcome == OpenedFile::Outcome::Refused) {
    error = file.error;
    return std::nullopt;
  }
  if (std::string problem = PrivateFileProblem(file, path, "the token file"); !problem.empty()) {
    error = std::move(problem);
    return std::nullopt;
  }
  std::string token;
  if (!ReadAll(file.fd.get(), kMaxFileBytes, token, "the token file", path, error)) return std::nullopt;
  // Trailing newlines, carriage returns and spaces go, so a line ending in "\r\n" still loads.
  // Whitespace inside the token fails the printable test.
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
    token.pop_back();
  bool printable = true;
  // Only 0x21 to 0x7E pass, so tabs, spaces and bytes above 0x7E make the token unusable.
  for (const char c : token) printable = printable && c > ' ' && c < 0x7F;
  if (token.size() < kMinimumLength || !printable) {
    error = "the token file " + path + " must hold one line of at least 32 printable characters; delete it " +
            "to have a new token made";
    return std::nullopt;
  }
  return token;
}

bool TokenMatches(std::string_view offered, std::string_view secret) {
  // Every byte of the secret is looked at whatever was offered; the length
  // difference is folded in rather than returned early.
  unsigned difference = offered.size() == secret.size() ? 0U : 1U;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    // Past the end of a shorter offer, zero stands in, so the loop always runs secret.size()
    // times.
    const unsigned char a = i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0U;
    difference |= a ^ static_cast<unsigned char>(secret[i]);
  }
  return difference == 0;
}
