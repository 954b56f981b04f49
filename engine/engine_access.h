#pragma once
// The panel as a client on the owner thread (the GUI thread) sees it when the
// controller runs on the engine thread: a PanelAccess whose commands are
// posted to the engine and whose answers come from a mirror kept from the
// change stream.
//
// - click(), start() and close() post the command and wait until the engine
//   has run it (a round trip, bounded by a timeout; the engine runs commands
//   within a tick's time, inside the sequence's wait too), then deliver the
//   changes: the caller sees the effect, as with the controller at hand.
//   moveTo() too: the engine sends back the target its axis took.
// - type() posts the text and returns at once: the mirror shows the typed
//   text from then on (the operator's keystrokes never wait for the engine).
// - What wins in a field being edited: a change the engine made before it
//   had seen the owner's latest typing into that field is stale, and does
//   not overwrite the typed text (its colour still shows). Once the engine
//   has begun that typing, whatever it writes into the field wins.
// - show() and panel() answer from the mirror; state() and motionStatus()
//   from the state variables and the motion status the engine publishes
//   with its changes, so they describe the same moment of the stream and
//   never block.
// - deliver() applies every batch waiting, in order, element updates
//   coalesced (one per element per batch); call it when changesFd() is
//   readable, at most once per frame. Listeners run inside it, on the owner
//   thread; they may call back into this object.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/panel_access.h"
#include "engine/engine_link.h"
#include "io/sound_player.h"

class EngineAccess : public PanelAccess {
 public:
  // The players (may be null) make the sound calls the controller made.
  EngineAccess(EngineLink& engine, SoundPlayer* firstPlayer, SoundPlayer* secondPlayer);

  CommandStatus click(std::string_view element) override;
  CommandStatus type(std::string_view element, std::string_view text) override;
  std::optional<ElementView> show(std::string_view element) const override;
  std::optional<StateView> state(std::string_view variable) const override;
  std::vector<ElementView> panel() const override;
  std::vector<std::string> stateNames() const override { return engine_.initial().stateNames; }
  MotionStatus motionStatus() const override { return motion_; }
  CommandStatus moveTo(const MoveRequest& request, MoveResult& result) override;
  // Answered here at once, from the last status: a renewal must not wait
  // for the engine. The engine grants it in order with the other commands.
  CommandStatus jog(const JogRequest& request, JogResult& result) override;
  void endJogsOf(const std::string& client) override;
  int subscribe(Listener listener) override;
  void unsubscribe(int subscription) override;

  // Start-up; false when it failed (a Fatal change has been delivered).
  bool start();
  // The panel closes: the port closes on the engine thread, a wait in
  // progress ends without another write, and the engine thread ends.
  void close();
  // The first step of every shutdown: from now on clicks and typing are
  // answered Closing and never reach the engine.
  void refuseCommands() { refusing_ = true; }
  // Applies every change the engine has published.
  void deliver();
  int changesFd() const { return engine_.changesFd(); }

  // Called on the owner thread once the panel has closed.
  void onClosed(std::function<void()> callback) { onClosed_ = std::move(callback); }
  bool closed() const { return closed_; }
  // The engine has ended (closed, quit or failed): commands no longer run.
  bool ended() const { return ended_; }
  // Changes the engine dropped because the owner fell far behind.
  std::size_t dropped() const { return dropped_; }

  // How long a command may take before the caller stops waiting for it (the
  // command still runs). Start-up may open a slow port (a board that resets).
  static constexpr std::chrono::milliseconds kCommandLimit{2000}, kStartLimit{30000};

 private:
  std::uint64_t post(EngineCommand::Kind kind, std::string_view element, std::string_view text = {},
                     const MoveRequest& move = {});
  bool waitFor(std::uint64_t sequence, std::chrono::milliseconds limit);
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  void apply(EngineEvent& event);
  void applyChange(PanelChange& change, std::uint64_t seen);
  void finishBatch(ChangeBatch& batch);
  void publish(const PanelChange& change);

  EngineLink& engine_;
  SoundPlayer* players_[2];
  std::vector<ElementView> elements_;                     // The mirror, in the panel's order.
  std::unordered_map<std::string, std::size_t> indexOf_;  // Element name -> index in elements_.
  std::vector<StateView> state_;
  MotionStatus motion_;
  std::map<std::uint64_t, MoveResult> moves_;  // Move command -> the target its axis took.
  std::set<std::uint64_t> abandoned_;          // Moves no caller waits for any more.
  std::map<std::string, std::uint64_t, std::less<>> pendingEdits_;  // Field -> its latest Type command.
  std::uint64_t posted_ = 0, begun_ = 0, done_ = 0;
  std::deque<std::unique_ptr<ChangeBatch>> arrived_;  // Being delivered; the front partly.
  std::size_t cursor_ = 0;                            // The next event of the front batch.
  std::size_t dropped_ = 0;
  bool closed_ = false, ended_ = false, failed_ = false, refusing_ = false;
  std::function<void()> onClosed_;

  struct Entry {
    int id;
    Listener listener;  // Empty once unsubscribed.
  };
  std::list<Entry> listeners_;  // A list: entries stay put while a callback subscribes.
  int nextId_ = 1;
  int publishing_ = 0;
};
