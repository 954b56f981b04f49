#pragma once
// What one subscriber still has to be sent, bounded whatever the subscriber
// does. Element changes merge by name (the newest attributes win: a client
// that catches up sees the final state, not every step on the way). Port
// writes, cues and arrivals (`moved`) keep the newest few of each and count
// the ones dropped. A fatal error is never dropped. Pushing never waits:
// the step tick calls it.
#include <array>
#include <cstddef>
#include <deque>
#include <string>

struct QueuedNotification {
  enum class Kind { Element, Port, Cue, Moved, Fatal, Dropped };
  Kind kind = Kind::Element;
  std::string key;   // Element name, for merging.
  std::string text;  // The whole JSON-RPC notification.
};

class NotificationQueue {
 public:
  explicit NotificationQueue(std::size_t maxPort = 64, std::size_t maxCue = 16, std::size_t maxMoved = 16)
      : max_{maxPort, maxCue, maxMoved} {}

  void push(QueuedNotification notification);
  // The oldest pending notification; a "dropped" notice comes first when
  // port writes, cues or arrivals were dropped since the last one. Empty
  // when none.
  bool pop(QueuedNotification& out);
  bool empty() const { return entries_.empty() && !anyDropped(); }
  std::size_t size() const { return entries_.size(); }

 private:
  // The bounded kinds, in this order: port writes, cues, arrivals.
  static constexpr std::size_t kBounded = 3;
  static int BoundedIndex(QueuedNotification::Kind kind);
  bool anyDropped() const { return dropped_[0] != 0 || dropped_[1] != 0 || dropped_[2] != 0; }

  std::deque<QueuedNotification> entries_;
  std::array<std::size_t, kBounded> max_;
  std::array<std::size_t, kBounded> pending_{};  // Entries of each bounded kind in the queue.
  std::array<std::size_t, kBounded> dropped_{};
};
