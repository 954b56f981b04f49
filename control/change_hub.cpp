/*
 * Turns panel notifications into PanelChange records, each stamped with the clock's time since
 * start, and hands them to every subscribed listener in subscription order. The hub registers
 * itself as the panel's observer on the first subscription, and dropUnsubscribed removes that
 * registration once the list empties. Unsubscribing only clears the listener, and cleared entries
 * are removed when no publish is running, so the list never shrinks under a loop that is walking
 * it.
 */
#include "control/change_hub.h"

#include <utility>

ElementView ViewOf(const Element& element) {
  ElementView view;
  view.name = element.name();
  switch (element.kind()) {
    case ElementKind::EntryField: view.kind = ElementView::Kind::Field; break;
    case ElementKind::Button: view.kind = ElementView::Kind::Button; break;
    case ElementKind::Lamp: view.kind = ElementView::Kind::Lamp; break;
    case ElementKind::PictureButton: view.kind = ElementView::Kind::Picture; break;
    case ElementKind::Timer: view.kind = ElementView::Kind::Timer; break;
    case ElementKind::SoundPlayer: view.kind = ElementView::Kind::Player; break;
  }
  // Only entry fields and buttons carry text into the view; every other kind keeps view.text at
  // its default.
  if (element.kind() == ElementKind::EntryField || element.kind() == ElementKind::Button)
    view.text = element.text();
  view.back = element.backColour();
  view.interval = element.interval();
  return view;
}

ChangeHub::ChangeHub(PanelModel& panel, const Clock& clock) : panel_(panel), clock_(clock) {}

ChangeHub::~ChangeHub() {
  if (!entries_.empty()) panel_.removeObserver(this);
}

int ChangeHub::subscribe(PanelAccess::Listener listener) {
  // The hub watches the panel only while someone listens: with nobody
  // listening, a write to the panel costs no more than the write.
  if (entries_.empty()) panel_.addObserver(this);
  entries_.push_back({nextId_, std::move(listener)});
  return nextId_++;
}

void ChangeHub::unsubscribe(int subscription) {
  for (Entry& entry : entries_)
    if (entry.id == subscription) entry.listener = nullptr;
  // Inside a publish, erasing the entry would change the list the loop is iterating. It stays as
  // an empty listener until the outermost publish ends.
  if (publishing_ == 0) dropUnsubscribed();
}

void ChangeHub::dropUnsubscribed() {
  entries_.remove_if([](const Entry& e) { return !e.listener; });
  if (entries_.empty()) panel_.removeObserver(this);
}

void ChangeHub::publish(const PanelChange& change) {
  // A counter, not a flag: a listener that writes to the panel re-enters publish through
  // elementChanged. Only the outermost call, where the count returns to 0, drops entries.
  ++publishing_;
  for (Entry& entry : entries_)
    if (entry.listener) entry.listener(change);
  if (--publishing_ == 0) dropUnsubscribed();
}

PanelChange ChangeHub::change(PanelChange::Kind kind) const {
  PanelChange made;
  made.kind = kind;
  made.time = clock_.sinceStart();
  return made;
}

void ChangeHub::elementChanged(const Element& element, Attribute /*attribute*/) {
  PanelChange made = change(PanelChange::Kind::Element);
  made.element = ViewOf(element);
  publish(made);
}

void ChangeHub::publishPortWrite(std::uint8_t lines) {
  PanelChange made = change(PanelChange::Kind::PortWrite);
  made.lines = lines;
  publish(made);
}

void ChangeHub::cuePlayed(const std::string& player, const std::string& file) {
  // With no listener, no change is built or stamped.
  if (entries_.empty()) return;
  PanelChange made = change(PanelChange::Kind::Cue);
  made.player = player;
  made.file = file;
  publish(made);
}

void ChangeHub::fatal(int number, const std::string& message) {
  PanelChange made = change(PanelChange::Kind::Fatal);
  made.errorNumber = number;
  made.errorMessage = message;
  publish(made);
}

void ChangeHub::jogEnded(const JogEnd& end) {
  if (entries_.empty()) return;
  PanelChange made = change(PanelChange::Kind::JogEnded);
  made.jogEnded = end;
  publish(made);
}

void ChangeHub::moved(const Arrival& arrival) {
  if (entries_.empty()) return;
  PanelChange made = change(PanelChange::Kind::Moved);
  made.moved = arrival;
  publish(made);
}
