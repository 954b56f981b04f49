#pragma once
// What every front-end sees of the controller: commands by the panel's
// external names (the element and state-variable names scripts use), and one
// stream of changes; beside them, the motion calls (control/motion_status.h)
// in steps and degrees. The window, the batch mode, the web API and the MQTT
// client all drive the panel through this and nothing else.
//
// Calls are made, and listeners are called, on the thread that owns the
// PanelAccess object. An implementation that runs the controller on a thread
// of its own posts commands across and delivers changes on the owner's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/jogging.h"
#include "control/motion_status.h"

// One element's attributes as a client sees them.
struct ElementView {
  enum class Kind { Field, Button, Lamp, Picture, Timer, Player };
  std::string name;
  Kind kind = Kind::Field;
  std::string text;           // A field's text or a button's caption; empty otherwise.
  std::uint32_t back = 0;     // BackColor: 0x00BBGGRR, or 0x80000000 + a system colour role.
  std::int32_t interval = 0;  // Timers: milliseconds.
};

// The kind's name as clients read it in JSON.
constexpr const char* KindName(ElementView::Kind kind) {
  switch (kind) {
    case ElementView::Kind::Field: return "field";
    case ElementView::Kind::Button: return "button";
    case ElementView::Kind::Lamp: return "lamp";
    case ElementView::Kind::Picture: return "picture";
    case ElementView::Kind::Timer: return "timer";
    case ElementView::Kind::Player: return "player";
  }
  return "field";
}

// One state variable: its kind ("empty", "int", "double" or "float") and its
// value as the batch mode prints it (empty for "empty").
struct StateView {
  std::string kind;
  std::string value;
};

enum class CommandStatus {
  Done,
  UnknownElement,  // No element by that name.
  NotClickable,    // The element has no click action.
  NotTypable,      // The element is not an entry field.
  Closing,         // The panel is shutting down: nothing was done.
  BadRequest,      // A motion request that cannot be carried out; MoveResult::problem says why.
};

struct PanelChange {
  enum class Kind {
    Element,    // `element` holds the element after the change.
    PortWrite,  // `lines` holds the byte the port accepted.
    Cue,        // `player` ("MMCWAVE" or "MMCWAVE_2") started playing `file`.
    Fatal,      // An error escaped a handler; the program ends after this.
    Moved,      // `moved`: an axis came to rest at its target after moving.
    JogEnded,   // `jogEnded`: a jog's lease ended (released, ran out, taken over...).
  };
  Kind kind = Kind::Element;
  std::chrono::microseconds time{};  // Monotonic time since start.
  ElementView element;
  std::uint8_t lines = 0;
  std::string player, file;
  int errorNumber = 0;
  std::string errorMessage;
  Arrival moved;
  JogEnd jogEnded;
};

class PanelAccess {
 public:
  using Listener = std::function<void(const PanelChange&)>;
  virtual ~PanelAccess() = default;

  // A click on a button or picture button. May run for a while (the
  // sequence's wait lets other events run meanwhile).
  virtual CommandStatus click(std::string_view element) = 0;
  // The operator types `text` into an entry field (replacing its text).
  virtual CommandStatus type(std::string_view element, std::string_view text) = 0;
  virtual std::optional<ElementView> show(std::string_view element) const = 0;
  virtual std::optional<StateView> state(std::string_view variable) const = 0;
  // Every element, in the panel's order.
  virtual std::vector<ElementView> panel() const = 0;
  // Every state variable's name, in the panel's order.
  virtual std::vector<std::string> stateNames() const = 0;

  // Where the axes stand and are headed, in steps and degrees.
  virtual MotionStatus motionStatus() const = 0;
  // The command field of the request's axis gets the target (in steps, cut
  // to the axis's limits as the field cuts typed text), then the axis
  // button's action runs: energizing, limits, lamps and cues as ever.
  // `result` holds the target taken, or the problem (BadRequest).
  virtual CommandStatus moveTo(const MoveRequest& request, MoveResult& result) = 0;
  // Hold-to-jog: the request's axis moves while `request.client` renews its
  // lease (at most Jogging::kMaxLease) and stops by itself when it runs out;
  // speed 0 ends the jog. `result` says what was taken, or the problem.
  virtual CommandStatus jog(const JogRequest& /*request*/, JogResult& result) {
    result = {};
    result.problem = "jogging is not offered here";
    return CommandStatus::BadRequest;
  }
  // `client` has gone (its page closed, its link dropped): its jogs end.
  virtual void endJogsOf(const std::string& client) { (void)client; }
  // The STOP picture button: under a profile the axes ramp down and the
  // coils are released once they stand.
  CommandStatus stopMotion() { return click(kStopPicture); }
  static constexpr std::string_view kStopPicture = "Image_STOP";

  // Changes from now on reach `listener` until it is unsubscribed.
  virtual int subscribe(Listener listener) = 0;
  virtual void unsubscribe(int subscription) = 0;
};
