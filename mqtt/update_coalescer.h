#pragma once
// Holds back element updates so that each element reaches the broker at most
// once per window (100 ms), and always with its latest value in the end: a
// moving axis rewrites its position field on every 50 ms step tick, and a
// few mounts doing that at once would otherwise flood the broker.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class UpdateCoalescer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit UpdateCoalescer(std::chrono::milliseconds window) : window_(window) {}

  // A new value for `key` at `now`. True when it is to be sent at once (it is
  // then recorded as sent); otherwise it is held until due() hands it out.
  // A value equal to the one last sent is not sent again, and replaces
  // whatever was held: the latest value is then already out.
  bool offer(const std::string& key, const std::string& value, Clock::time_point now);
  // Records `value` as sent at `now` outside offer(), e.g. in a full
  // republish after a reconnect; drops whatever was held for `key`.
  void markSent(const std::string& key, const std::string& value, Clock::time_point now);
  // The held values whose window has passed by `now`, in key order; each is
  // recorded as sent.
  std::vector<std::pair<std::string, std::string>> due(Clock::time_point now);
  // When the earliest held value falls due; empty when nothing is held.
  std::optional<Clock::time_point> nextDue() const;

 private:
  struct Entry {
    std::string sent;
    Clock::time_point sentAt;
    std::optional<std::string> held;
  };
  std::chrono::milliseconds window_;
  std::map<std::string, Entry> entries_;
};
