#pragma once
#include <exception>

#include "io/clock.h"
#include "io/event_pump.h"

// Thrown out of a wait when the window was closed while it ran: the running
// handler unwinds and the program ends as the operator asked.
struct WindowClosed : std::exception {
  const char* what() const noexcept override { return "the window was closed"; }
};

// The sequence's wait on Qt's event loop: a nested event loop that sleeps
// until an event comes or the deadline passes, so a wait costs no CPU. The
// step timer's ticks are not delivered inside it (Qt does not re-enter a
// timer whose tick is still running, and the controller drops such a tick).
class QtEventPump : public EventPump {
 public:
  explicit QtEventPump(const Clock& clock) : clock_(clock) {}
  void processPendingEvents(std::chrono::microseconds deadline) override;
  void windowClosed() { closed_ = true; }

 private:
  const Clock& clock_;
  bool closed_ = false;
};
