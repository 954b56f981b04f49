#pragma once
// Lets the events that are pending run (clicks, status ticks) from inside a
// handler: the sequence's wait uses it.
#include <chrono>

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Blocks until some event has run or `deadline` (a Clock::sinceStart()
  // reading) is reached, whichever comes first. Never runs a step tick.
  virtual void processPendingEvents(std::chrono::microseconds deadline) = 0;
};
