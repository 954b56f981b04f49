/*
 * Mirrors the engine's panel on the owner thread: commands go out through post(), numbered by
 * posted_, and the answers come back in change batches that deliver() drains into the element
 * mirror, the state and motion copies, and the listeners. The blocking calls (click, start, close,
 * moveTo) post and then loop in waitUntil, which delivers between polls of the changes fd until
 * the batch counters show their command done or the engine ended. A field's latest Type sequence
 * stays in pendingEdits_ until a batch's begun count reaches it. Listener removal is put off while
 * publish() runs.
 */
#include "engine/engine_access.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace {
// Two views count as the same when text, back and interval match; other fields are not compared,
// so applyChange publishes nothing for a change that leaves all three as they were.
bool SameView(const ElementView& a, const ElementView& b) {
  return a.text == b.text && a.back == b.back && a.interval == b.interval;
}
}  // namespace

EngineAccess::EngineAccess(EngineLink& engine, SoundPlayer* firstPlayer, SoundPlayer* secondPlayer)
    : engine_(engine),
      players_{firstPlayer, secondPlayer},
      elements_(engine.initial().elements),
      state_(engine.initial().state),
      motion_(engine.initial().motion) {
  // The lookup is built once; the mirror is only ever changed in place, so these indices stay
  // valid. A duplicate name keeps its first index, since emplace does not overwrite.
  for (std::size_t i = 0; i < elements_.size(); ++i) indexOf_.emplace(elements_[i].name, i);
}

CommandStatus EngineAccess::click(std::string_view name) {
  const auto found = indexOf_.find(std::string(name));
  if (found == indexOf_.end()) return CommandStatus::UnknownElement;
  const ElementView::Kind kind = elements_[found->second].kind;
  // Only buttons and pictures take clicks; these checks come before refusing_, so a bad name still
  // gets its own status during shutdown.
  if (kind != ElementView::Kind::Button && kind != ElementView::Kind::Picture)
    return CommandStatus::NotClickable;
  if (refusing_) return CommandStatus::Closing;
  // Returns once the engine has finished this command or ended; on a timeout it still answers
  // Done, and the click runs when the engine reaches it.
  waitFor(post(EngineCommand::Kind::Click, name), kCommandLimit);
  return CommandStatus::Done;
}

CommandStatus EngineAccess::type(std::string_view name, std::string_view text) {
  const auto found = indexOf_.find(std::string(name));
  if (found == indexOf_.end()) return CommandStatus::UnknownElement;
  ElementView& mirror = elements_[found->second];
  if (mirror.kind != ElementView::Kind::Field) return CommandStatus::NotTypable;
  if (refusing_) return CommandStatus::Closing;
  // The newest Type sequence for the field is recorded before the mirror changes, so applyChange
  // keeps the typed text against engine changes with a smaller seen.
  pendingEdits_.insert_or_assign(mirror.name, post(EngineCommand::Kind::Type, name, text));
  // The typed text is published locally, and only when it differs, so listeners see it at once
  // without a round trip.
  if (mirror.text != text) {
    mirror.text = std::string(text);
    PanelChange typed;
    typed.time = engine_.clock().sinceStart();
    typed.element = mirror;
    publish(typed);
  }
  return CommandStatus::Done;
}

CommandStatus EngineAccess::moveTo(const MoveRequest& request, MoveResult& result) {
  result = {};
  // Checked against the last published motion status, before anything is posted.
  result.problem = MoveProblem(request, motion_);
  if (!result.problem.empty()) return CommandStatus::BadRequest;
  if (refusing_) return CommandStatus::Closing;
  const std::uint64_t sequence = post(EngineCommand::Kind::Move, "", "", request);
  waitFor(sequence, kCommandLimit);
  // finishBatch files each result under its command's sequence; taking it out here leaves moves_
  // holding only unclaimed results.
  const auto taken = moves_.find(sequence);
  if (taken != moves_.end()) {
    result = std::move(taken->second);
    moves_.erase(taken);
    return result.problem.empty() ? CommandStatus::Done : CommandStatus::BadRequest;
  }
  // The engine ended first (the panel closed), or is still busy: the move
  // runs when it gets there, with the target the axis's limits allow.
  if (ended_) return CommandStatus::Closing;
  // No caller will claim this result, so finishBatch discards it when it arrives instead of
  // keeping it in moves_.
  abandoned_.insert(sequence);
  const AxisStatus& axis = *AxisNamed(motion_, request.axis);
  result.axis = AxisKey(motion_, axis);
  // An estimate from the last status, clamped to -32768..32767: a request for 40000 steps answers
  // 32767 steps and the degrees they make.
  result.steps = std::clamp(RequestedSteps(request, axis), -32768.0, 32767.0);
  result.degrees = ShownDegrees(result.steps * axis.degreesPerStep);
  result.note = "the panel is busy: the move is queued, and the axis's limits may still cut it";
  return CommandStatus::Done;
}

CommandStatus EngineAccess::jog(const JogRequest& request, JogResult& result) {
  result = {};
  result.problem = JogProblem(request, motion_);
  if (!result.problem.empty()) return CommandStatus::BadRequest;
  if (refusing_) return CommandStatus::Closing;
  // The answer comes from the current motion_ without a round trip; the command still takes the
  // next sequence number, so it runs in order with the others.
  result = JogTaken(request, motion_);
  EngineCommand command{EngineCommand::Kind::Jog, "", "", ++posted_, {}, {}};
  command.jog = request;
  engine_.post(std::move(command));
  return CommandStatus::Done;
}

void EngineAccess::endJogsOf(const std::string& client) {
  // Not checked against refusing_, so a departed client's jogs still end during shutdown; skipped
  // once the engine has ended and can run nothing.
  if (!ended_) post(EngineCommand::Kind::EndJogs, "", client);
}

std::optional<ElementView> EngineAccess::show(std::string_view name) const {
  const auto found = indexOf_.find(std::string(name));
  if (found == indexOf_.end()) return std::nullopt;
  return elements_[found->second];
}

std::optional<StateView> EngineAccess::state(std::string_view variable) const {
  // Positions in stateNames match positions in state_, because the snapshot and each batch's state
  // follow that order.
  const std::vector<std::string>& names = engine_.initial().stateNames;
  const auto found = std::find(names.begin(), names.end(), variable);
  if (found == names.end()) return std::nullopt;
  return state_[static_cast<std::size_t>(found - names.begin())];
}

std::vector<ElementView> EngineAccess::panel() const { return elements_; }

int EngineAccess::subscribe(Listener listener) {
  // Ids start at 1 and only grow, so an id is never reused after an unsubscribe.
  listeners_.push_back({nextId_, std::move(listener)});
  return nextId_++;
}

void EngineAccess::unsubscribe(int subscription) {
  // Only the listener is emptied here; entries are erased only when no publish() is walking the
  // list.
  for (Entry& entry : listeners_)
    if (entry.id == subscription) entry.listener = nullptr;
  if (publishing_ == 0) listeners_.remove_if([](const Entry& e) { return !e.listener; });
}

void EngineAccess::publish(const PanelChange& change) {
  // publishing_ counts nested publishes, since a listener may call back in and publish again;
  // pruning waits for the outermost call to end.
  ++publishing_;
  for (Entry& entry : listeners_)
    if (entry.listener) entry.listener(change);
  if (--publishing_ == 0) listeners_.remove_if([](const Entry& e) { return !e.listener; });
}

bool EngineAccess::start() {
  // The longer limit allows for a slow port; failure shows as a Fatal change or as the engine
  // having ended.
  waitFor(post(EngineCommand::Kind::Start, ""), kStartLimit);
  return !failed_ && !ended_;
}

void EngineAccess::close() {
  if (ended_) return;
  // Until the engine has ended: a wait in progress has unwound and the port is closed.
  post(EngineCommand::Kind::Close, "");
  waitUntil([this] { return ended_; }, kCommandLimit);
}

std::uint64_t EngineAccess::post(EngineCommand::Kind kind, std::string_view element, std::string_view text,
                                 const MoveRequest& move) {
  // The sequence is taken before posting, so it matches the begun and done counts the engine
  // reports.
  engine_.post({kind, std::string(element), std::string(text), ++posted_, move, {}});
  return posted_;
}

bool EngineAccess::waitFor(std::uint64_t sequence, std::chrono::milliseconds limit) {
  // ended_ counts as done, so a command the engine will never run cannot hold the caller for the
  // whole limit.
  return waitUntil([this, sequence] { return done_ >= sequence || ended_; }, limit);
}

bool EngineAccess::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    deliver();
    if (done()) return true;
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) return false;
    pollfd ready{engine_.changesFd(), POLLIN, 0};
    // poll's result is not needed: the loop delivers and checks again whatever woke it, be it
    // changes, the timeout or a signal.
    poll(&ready, 1, static_cast<int>(remaining.count()));
  }
}

// Re-entrant: a listener that clicks delivers the changes its click caused,
// and every change still reaches the listeners in the engine's order (the
// batches being delivered are shared with the inner call).
void EngineAccess::deliver() {
  while (std::unique_ptr<ChangeBatch> batch = engine_.takeChanges()) arrived_.push_back(std::move(batch));
  // Each event is moved out and cursor_ advanced before apply(), so an inner deliver() started by
  // a listener carries on from the next event and no event is applied twice.
  while (!arrived_.empty()) {
    ChangeBatch& front = *arrived_.front();
    if (cursor_ < front.events.size()) {
      EngineEvent event = std::move(front.events[cursor_++]);
      apply(event);
      continue;
    }
    // The batch leaves the deque before finishBatch, so a nested deliver() started from onClosed_
    // cannot finish it a second time.
    const std::unique_ptr<ChangeBatch> finished = std::move(arrived_.front());
    arrived_.pop_front();
    cursor_ = 0;
    finishBatch(*finished);
  }
}

void EngineAccess::apply(EngineEvent& event) {
  if (event.kind == EngineEvent::Kind::Change) {
    applyChange(event.change, event.seen);
    return;
  }
  // Any player number other than 0 goes to the second player; a null player drops the call.
  SoundPlayer* player = players_[event.sound.player == 0 ? 0 : 1];
  if (player == nullptr) return;
  if (event.sound.verb.empty())
    player->setFileName(event.sound.file);
  else
    player->command(event.sound.verb);
}

void EngineAccess::applyChange(PanelChange& change, std::uint64_t seen) {
  if (change.kind != PanelChange::Kind::Element) {
    // failed_ latches once a Fatal change passes, which start() reports; other non-element changes
    // are published as they are.
    failed_ = failed_ || change.kind == PanelChange::Kind::Fatal;
    publish(change);
    return;
  }
  const auto found = indexOf_.find(change.element.name);
  // A change for a name the snapshot did not have is ignored.
  if (found == indexOf_.end()) return;
  ElementView& mirror = elements_[found->second];
  // Made before the engine had seen the owner's latest typing into this
  // field: the typed text stays, the rest (the colour) shows.
  const auto edit = pendingEdits_.find(change.element.name);
  // Example: typing posted as command 7 and a change made with seen 5: the mirror's text replaces
  // the change's; with seen 7 or later the engine's text stands.
  if (edit != pendingEdits_.end() && seen < edit->second) change.element.text = mirror.text;
  if (SameView(change.element, mirror)) return;
  mirror = change.element;
  publish(change);
}

void EngineAccess::finishBatch(ChangeBatch& batch) {
  // max keeps these counters from ever going backwards.
  begun_ = std::max(begun_, batch.begun);
  done_ = std::max(done_, batch.done);
  dropped_ += batch.dropped;
  if (batch.state) state_ = std::move(*batch.state);
  if (batch.motion) motion_ = std::move(*batch.motion);
  for (auto& [sequence, taken] : batch.moves)
    if (abandoned_.erase(sequence) == 0) moves_.insert_or_assign(sequence, std::move(taken));
  // The engine has begun the typing these edits waited for: from here on
  // what it writes into those fields wins.
  std::erase_if(pendingEdits_, [this](const auto& edit) { return edit.second <= begun_; });
  ended_ = ended_ || batch.ended;
  // onClosed_ runs only once, on the first batch that reports the panel closed.
  if (batch.closed && !closed_) {
    closed_ = true;
    if (onClosed_) onClosed_();
  }
}
