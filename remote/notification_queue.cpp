#include "remote/notification_queue.h"

#include <algorithm>

void NotificationQueue::push(QueuedNotification notification) {
  using Kind = QueuedNotification::Kind;
  switch (notification.kind) {
    case Kind::Element: {
      // At most one pending entry per element (the panel has a fixed set of
      // names), so this search is over a bounded queue.
      const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const QueuedNotification& e) {
        return e.kind == Kind::Element && e.key == notification.key;
      });
      if (same != entries_.end()) {
        same->text = std::move(notification.text);
        return;
      }
      break;
    }
    case Kind::Port:
    case Kind::Cue: {
      const bool isPort = notification.kind == Kind::Port;
      std::size_t& count = isPort ? port_ : cue_;
      if (count == (isPort ? maxPort_ : maxCue_)) {
        const auto oldest = std::find_if(entries_.begin(), entries_.end(), [&](const QueuedNotification& e) {
          return e.kind == notification.kind;
        });
        entries_.erase(oldest);
        --count;
        ++(isPort ? droppedPort_ : droppedCue_);
      }
      ++count;
      break;
    }
    case Kind::Fatal:
    case Kind::Dropped: break;
  }
  entries_.push_back(std::move(notification));
}

bool NotificationQueue::pop(QueuedNotification& out) {
  using Kind = QueuedNotification::Kind;
  if (droppedPort_ != 0 || droppedCue_ != 0) {
    out.kind = Kind::Dropped;
    out.key.clear();
    out.text = R"({"jsonrpc":"2.0","method":"dropped","params":{"port":)" + std::to_string(droppedPort_) +
               R"(,"cue":)" + std::to_string(droppedCue_) + "}}";
    droppedPort_ = droppedCue_ = 0;
    return true;
  }
  if (entries_.empty()) return false;
  out = std::move(entries_.front());
  entries_.pop_front();
  if (out.kind == Kind::Port) --port_;
  if (out.kind == Kind::Cue) --cue_;
  return true;
}
