#pragma once
// What one subscriber still has to be sent, bounded whatever the subscriber
// does. Element changes merge by name (the newest attributes win: a client
// that catches up sees the final state, not every step on the way). Port
// writes and cues keep the newest few and count the ones dropped. A fatal
// error is never dropped. Pushing never waits: the step tick calls it.
#include <cstddef>
#include <deque>
#include <string>

struct QueuedNotification {
  enum class Kind { Element, Port, Cue, Fatal, Dropped };
  Kind kind = Kind::Element;
  std::string key;   // Element name, for merging.
  std::string text;  // The whole JSON-RPC notification.
};

class NotificationQueue {
 public:
  explicit NotificationQueue(std::size_t maxPort = 64, std::size_t maxCue = 16)
      : maxPort_(maxPort), maxCue_(maxCue) {}

  void push(QueuedNotification notification);
  // The oldest pending notification; a "dropped" notice comes first when
  // port writes or cues were dropped since the last one. Empty when none.
  bool pop(QueuedNotification& out);
  bool empty() const { return entries_.empty() && droppedPort_ == 0 && droppedCue_ == 0; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::deque<QueuedNotification> entries_;
  std::size_t maxPort_, maxCue_;
  std::size_t port_ = 0, cue_ = 0;  // Pending entries of each bounded kind.
  std::size_t droppedPort_ = 0, droppedCue_ = 0;
};
