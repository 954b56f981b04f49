/*
 * Holds one subscriber's outgoing notifications in a deque, in arrival order, with per-kind
 * counters that bound three kinds. push either merges an element change by key or, when a bounded
 * kind is full, evicts that kind's oldest entry and counts the loss. pop reports those losses in a
 * built notice before anything else queued.
 */
#include "remote/notification_queue.h"

#include <algorithm>

// Maps each bounded kind to its slot in max_, pending_ and dropped_, and returns -1 for the kinds
// that are never limited.
int NotificationQueue::BoundedIndex(QueuedNotification::Kind kind) {
  switch (kind) {
    case QueuedNotification::Kind::Port: return 0;
    case QueuedNotification::Kind::Cue: return 1;
    case QueuedNotification::Kind::Moved: return 2;
    case QueuedNotification::Kind::Element:
    case QueuedNotification::Kind::Fatal:
    case QueuedNotification::Kind::Dropped: break;
  }
  return -1;
}

void NotificationQueue::push(QueuedNotification notification) {
  using Kind = QueuedNotification::Kind;
  if (notification.kind == Kind::Element) {
    // At most one pending entry per element (the panel has a fixed set of
    // names), so this search is over a bounded queue.
    const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const QueuedNotification& e) {
      return e.kind == Kind::Element && e.key == notification.key;
    });
    // The earlier entry keeps its place in the queue and only takes the newer text, so a merged
    // change goes out where the first one was queued.
    if (same != entries_.end()) {
      same->text = std::move(notification.text);
      return;
    }
  }
  const int bounded = BoundedIndex(notification.kind);
  if (bounded >= 0) {
    const auto index = static_cast<std::size_t>(bounded);
    // Example: with cues capped at 16, a 17th cue erases the oldest queued cue and raises the cue
    // dropped count to 1, so pending stays at 16.
    if (pending_[index] == max_[index]) {
      const auto oldest = std::find_if(entries_.begin(), entries_.end(), [&](const QueuedNotification& e) {
        return e.kind == notification.kind;
      });
      entries_.erase(oldest);
      --pending_[index];
      ++dropped_[index];
    }
    ++pending_[index];
  }
  entries_.push_back(std::move(notification));
}

bool NotificationQueue::pop(QueuedNotification& out) {
  if (anyDropped()) {
    out.kind = QueuedNotification::Kind::Dropped;
    out.key.clear();
    out.text = R"({"jsonrpc":"2.0","method":"dropped","params":{"port":)" + std::to_string(dropped_[0]) +
               R"(,"cue":)" + std::to_string(dropped_[1]) + R"(,"moved":)" + std::to_string(dropped_[2]) +
               "}}";
    // The counters reset once reported, so the next notice counts only fresh losses.
    dropped_ = {};
    return true;
  }
  if (entries_.empty()) return false;
  out = std::move(entries_.front());
  entries_.pop_front();
  const int bounded = BoundedIndex(out.kind);
  if (bounded >= 0) --pending_[static_cast<std::size_t>(bounded)];
  return true;
}
