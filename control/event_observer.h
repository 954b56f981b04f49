#pragma once
// Told after each event the controller has handled (start-up, a click, a
// typed text, each tick, nested ones inside the sequence's wait included) and
// when the panel closes. Between events no feature is half-way through an
// action, so an observer (the keeper of the panel's state, persist/) reads
// the controller's state then. A move's first step always comes in a later
// event than the one that commanded it, so an observer that acts at once
// acts before the port sees that step.
class EventObserver {
 public:
  virtual ~EventObserver() = default;
  virtual void eventHandled() = 0;
  virtual void closing() = 0;
};
