/*
 * Combines batches that wait to cross between the threads. Commands are appended in posting order;
 * change events go through add(), which coalesces element changes and caps the rest.
 */
#include "engine/engine_batches.h"

#include <algorithm>
#include <iterator>
#include <utility>

void CommandBatch::merge(CommandBatch&& later) {
  commands.insert(commands.end(), std::make_move_iterator(later.commands.begin()),
                  std::make_move_iterator(later.commands.end()));
}

void ChangeBatch::add(EngineEvent event) {
  const bool element =
      event.kind == EngineEvent::Kind::Change && event.change.kind == PanelChange::Kind::Element;
  if (element) {
    // An element's first change records its index; a later one overwrites that slot, so two
    // updates leave one entry at the first one's place with the later content.
    const auto [at, fresh] = elementAt.try_emplace(event.change.element.name, events.size());
    if (!fresh) {
      events[at->second] = std::move(event);
      return;
    }
  } else {
    const bool kept =
        event.kind == EngineEvent::Kind::Change &&
        (event.change.kind == PanelChange::Kind::Fatal || event.change.kind == PanelChange::Kind::Moved);
    // Fatal and Moved changes pass the cap but still count toward otherEvents.
    if (otherEvents >= kMaxOtherEvents && !kept) {
      ++dropped;
      return;
    }
    ++otherEvents;
  }
  events.push_back(std::move(event));
}

void ChangeBatch::merge(ChangeBatch&& later) {
  for (EngineEvent& event : later.events) add(std::move(event));
  // The later batch's state, motion and flags replace or combine with these; begun and done take
  // the maximum.
  if (later.state) state = std::move(later.state);
  if (later.motion) motion = std::move(later.motion);
  for (auto& move : later.moves) moves.push_back(std::move(move));
  dropped += later.dropped;
  begun = std::max(begun, later.begun);
  done = std::max(done, later.done);
  closed = closed || later.closed;
  ended = ended || later.ended;
}
