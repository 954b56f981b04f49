#pragma once
// What crosses between the owner thread and the engine thread: commands in
// by the panel's external names, and batches of changes out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/panel_access.h"

// One command for the engine. `sequence` numbers the commands in the order
// they were posted (from 1); the engine runs them in that order.
struct EngineCommand {
  enum class Kind {
    Start,    // Start-up: the port opens, then the timers run.
    Click,    // `element` clicked.
    Type,     // `text` typed into `element`.
    Move,     // `move`: the motion API's moveTo.
    Jog,      // `jog`: a jog granted, renewed or ended.
    EndJogs,  // The client named in `text` has gone: its jogs end.
    Close,    // The panel closes: the port closes, the engine ends.
    Quit,     // The engine ends without closing the panel (the owner goes away).
  };
  Kind kind = Kind::Click;
  std::string element, text;
  std::uint64_t sequence = 0;
  MoveRequest move;
  JogRequest jog;
};

struct CommandBatch {
  std::vector<EngineCommand> commands;
  void merge(CommandBatch&& later);
};

// A call the controller made on one of its two sound players, to be made
// again on the owner's real player (the Qt Multimedia players live on the
// GUI thread). An empty `verb` is setFileName(`file`).
struct SoundCall {
  int player = 0;  // 0: the first player, 1: the second.
  std::string verb, file;
};

struct EngineEvent {
  enum class Kind { Change, Sound };
  Kind kind = Kind::Change;
  PanelChange change;
  // Change: the last command the engine had begun when it made the change;
  // the owner uses it to tell a change its own typing has not reached yet.
  std::uint64_t seen = 0;
  SoundCall sound;
};

// Changes on their way to the owner. Element changes are coalesced: a
// later change of an element replaces the earlier one still waiting, at the
// earlier one's place, so an element has at most one entry however long the
// owner takes. Everything else keeps its order and is kept up to
// kMaxOtherEvents, beyond which port writes, cues and sound calls are
// dropped and counted (about 100 s of a move with a stalled owner); a fatal
// error and an arrival are never dropped.
struct ChangeBatch {
  static constexpr std::size_t kMaxOtherEvents = 4096;

  std::vector<EngineEvent> events;
  std::unordered_map<std::string, std::size_t> elementAt;  // Element name -> index in events.
  std::size_t otherEvents = 0;
  std::size_t dropped = 0;
  // The state variables in StateNames() order, when they changed.
  std::optional<std::vector<StateView>> state;
  // The motion status, when it changed.
  std::optional<MotionStatus> motion;
  // What each Move command took, by its command's sequence number.
  std::vector<std::pair<std::uint64_t, MoveResult>> moves;
  std::uint64_t begun = 0;  // The last command the engine has begun,
  std::uint64_t done = 0;   // and the last it has finished.
  bool closed = false;      // The panel has closed (after a failed start-up too).
  bool ended = false;       // The engine thread has ended; nothing more comes.

  void add(EngineEvent event);
  void merge(ChangeBatch&& later);
  // Nothing to tell beyond the counters.
  bool quiet() const {
    return events.empty() && !state && !motion && moves.empty() && !closed && !ended && dropped == 0;
  }
};
