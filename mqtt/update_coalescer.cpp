/*
 * Limits how often each key's value is published. offer sends a new value at once when the key's
 * window has passed, and otherwise holds it, keeping only the latest. due releases the held values
 * whose window has passed, nextDue gives the earliest time due has work, and markSent records a
 * send made elsewhere.
 */
#include "mqtt/update_coalescer.h"

bool UpdateCoalescer::offer(const std::string& key, const std::string& value, Clock::time_point now) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) {
    entries_.emplace(key, Entry{value, now, std::nullopt});
    return true;
  }
  Entry& entry = found->second;
  // A value equal to the one last sent drops any held value: with "A" sent and "B" held, a new "A"
  // leaves nothing to send.
  if (value == entry.sent) {
    entry.held.reset();
    return false;
  }
  // While a value is held, newer ones replace it rather than going out early, so the window is
  // kept.
  if (!entry.held && now - entry.sentAt >= window_) {
    entry.sent = value;
    entry.sentAt = now;
    return true;
  }
  entry.held = value;
  return false;
}

void UpdateCoalescer::markSent(const std::string& key, const std::string& value, Clock::time_point now) {
  entries_[key] = Entry{value, now, std::nullopt};
}

std::vector<std::pair<std::string, std::string>> UpdateCoalescer::due(Clock::time_point now) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [key, entry] : entries_) {
    if (!entry.held || now - entry.sentAt < window_) continue;
    entry.sent = std::move(*entry.held);
    entry.held.reset();
    entry.sentAt = now;
    out.emplace_back(key, entry.sent);
  }
  return out;
}

std::optional<UpdateCoalescer::Clock::time_point> UpdateCoalescer::nextDue() const {
  std::optional<Clock::time_point> next;
  for (const auto& [key, entry] : entries_)
    if (entry.held && (!next || entry.sentAt + window_ < *next)) next = entry.sentAt + window_;
  return next;
}
