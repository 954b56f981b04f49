#pragma once
// One writer per state file: an exclusive flock on STATE.lock beside it,
// held for the life of the process (the kernel drops it when the process
// ends, however it ends). The lock file itself is never removed: removing it
// while another process waits for it would let two writers in.
#include <string>

class StateLock {
 public:
  enum class Outcome {
    Held,    // This process may write the state file.
    Busy,    // Another process holds it.
    Failed,  // No lock file could be made or opened (a read-only folder, say).
  };

  StateLock() = default;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock();

  // Takes the lock on `lockPath` without waiting. Busy and Failed set `error`.
  Outcome take(const std::string& lockPath, std::string& error);

 private:
  int fd_ = -1;
};
