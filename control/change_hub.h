#pragma once
// The one stream of changes the front-ends observe: element attributes as the
// features write them, bytes the port accepted, cues and fatal errors.
// Listeners may subscribe and unsubscribe from inside a callback.
#include <list>

#include "control/panel_access.h"
#include "io/clock.h"
#include "model/panel_model.h"

class ChangeHub : private PanelObserver {
 public:
  ChangeHub(PanelModel& panel, const Clock& clock);
  ~ChangeHub() override;
  ChangeHub(const ChangeHub&) = delete;
  ChangeHub& operator=(const ChangeHub&) = delete;

  int subscribe(PanelAccess::Listener listener);
  void unsubscribe(int subscription);

  // Each is announced only while someone listens (checked here, inline:
  // the step tick writes the port twice).
  void portWritten(std::uint8_t lines) {
    if (!entries_.empty()) publishPortWrite(lines);
  }
  void cuePlayed(const std::string& player, const std::string& file);
  void fatal(int number, const std::string& message);
  void moved(const Arrival& arrival);
  void jogEnded(const JogEnd& end);

 private:
  void elementChanged(const Element& element, Attribute attribute) override;
  PanelChange change(PanelChange::Kind kind) const;
  void publish(const PanelChange& change);
  void publishPortWrite(std::uint8_t lines);
  void dropUnsubscribed();

  struct Entry {
    int id;
    PanelAccess::Listener listener;  // Empty once unsubscribed.
  };
  PanelModel& panel_;
  const Clock& clock_;
  std::list<Entry> entries_;  // A list: entries stay put while a callback subscribes.
  int nextId_ = 1;
  int publishing_ = 0;
};

// How a client sees `element`.
ElementView ViewOf(const Element& element);
