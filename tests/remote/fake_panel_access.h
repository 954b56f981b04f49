#pragma once
// A PanelAccess with a handful of elements and state variables that records
// every command it is given and lets a test emit changes. A click on cmd_B
// turns it white and writes one port byte, as a move's first tick would.
// Its motion status is what the test sets; a move checks the request as
// the controller does and takes the target within the axis's limits.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/panel_access.h"

class FakePanelAccess : public PanelAccess {
 public:
  struct Call {
    std::string command, name, text;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::vector<MoveRequest> moves;      // Every moveTo asked for, refused ones too.
  std::vector<JogRequest> jogs;        // Every jog asked for, refused ones too.
  std::vector<std::string> jogsEnded;  // The clients whose jogs were ended as they went.
  MotionStatus motion;
  bool closing = false;  // Commands are answered Closing.

  FakePanelAccess() {
    add({"txt_HB", ElementView::Kind::Field, "2", 0x80000005});
    add({"cmd_B", ElementView::Kind::Button, "Target B", 65280});
    add({"D0", ElementView::Kind::Lamp, "", 0x80000005});
    add({"Image_STOP", ElementView::Kind::Picture, "", 0});
    add({"Timer1", ElementView::Kind::Timer, "", 0, 50});
    states_ = {{"energy", {"int", "0"}}, {"launch_B", {"empty", ""}}, {"delay", {"float", "2"}}};
  }

  // Clicks running now, and the most ever at once: a click entered while
  // another still runs shows as 2.
  int clickDepth = 0, deepestClick = 0;
  // Runs inside every click once its changes are out, before it returns:
  // what happens while the caller waits for the engine.
  std::function<void(std::string_view element)> whileClicking;

  CommandStatus click(std::string_view element) override {
    calls.push_back({"click", std::string(element), ""});
    deepestClick = std::max(deepestClick, ++clickDepth);
    const CommandStatus status = clickNow(element);
    if (whileClicking) whileClicking(element);
    --clickDepth;
    return status;
  }

  CommandStatus type(std::string_view element, std::string_view text) override {
    calls.push_back({"type", std::string(element), std::string(text)});
    auto found = elements_.find(std::string(element));
    if (found == elements_.end()) return CommandStatus::UnknownElement;
    if (found->second.kind != ElementView::Kind::Field) return CommandStatus::NotTypable;
    setText(found->first, std::string(text));
    return CommandStatus::Done;
  }

  std::optional<ElementView> show(std::string_view element) const override {
    auto found = elements_.find(std::string(element));
    if (found == elements_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<StateView> state(std::string_view variable) const override {
    auto found = states_.find(std::string(variable));
    if (found == states_.end()) return std::nullopt;
    return found->second;
  }

  std::vector<ElementView> panel() const override {
    std::vector<ElementView> all;
    for (const std::string& name : order_) all.push_back(elements_.at(name));
    return all;
  }

  std::vector<std::string> stateNames() const override {
    std::vector<std::string> names;
    for (const auto& [name, value] : states_) names.push_back(name);
    return names;
  }

  MotionStatus motionStatus() const override { return motion; }
  CommandStatus jog(const JogRequest& request, JogResult& result) override {
    jogs.push_back(request);
    result = {};
    result.problem = JogProblem(request, motion);
    if (!result.problem.empty()) return CommandStatus::BadRequest;
    result = JogTaken(request, motion);
    return CommandStatus::Done;
  }
  void endJogsOf(const std::string& client) override { jogsEnded.push_back(client); }
  CommandStatus moveTo(const MoveRequest& request, MoveResult& result) override {
    moves.push_back(request);
    result = {};
    result.problem = MoveProblem(request, motion);
    if (!result.problem.empty()) return CommandStatus::BadRequest;
    if (closing) return CommandStatus::Closing;
    result.axis = AxisKey(motion, *AxisNamed(motion, request.axis));
    AxisStatus& axis = result.axis == "vertical" ? motion.vertical : motion.horizontal;
    const double wanted = RequestedSteps(request, axis);
    const double dps = axis.degreesPerStep;
    result.steps = std::clamp(wanted, axis.minimum ? std::ceil(*axis.minimum / dps) : -32768.0,
                              axis.maximum ? std::floor(*axis.maximum / dps) : 32767.0);
    result.degrees = ShownDegrees(result.steps * dps);
    result.cut = result.steps != wanted;
    if (request.speed && !motion.profiled) result.note = "speed ignored";
    axis.targetSteps = result.steps;
    axis.targetDegrees = result.degrees;
    return CommandStatus::Done;
  }

  int subscribe(Listener listener) override {
    listeners_[++lastSubscription_] = std::move(listener);
    return lastSubscription_;
  }
  void unsubscribe(int subscription) override { listeners_.erase(subscription); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Changes as the controller would report them.
  void setText(const std::string& name, std::string text) {
    elements_.at(name).text = std::move(text);
    emitElement(name);
  }
  void setBack(const std::string& name, std::uint32_t back) {
    elements_.at(name).back = back;
    emitElement(name);
  }
  void emitPort(std::uint8_t lines) {
    PanelChange change;
    change.kind = PanelChange::Kind::PortWrite;
    change.lines = lines;
    publish(change);
  }
  void emitCue(const std::string& file) {
    PanelChange change;
    change.kind = PanelChange::Kind::Cue;
    change.player = "MMCWAVE";
    change.file = file;
    publish(change);
  }
  void emitMoved(const Arrival& arrival) {
    PanelChange change;
    change.kind = PanelChange::Kind::Moved;
    change.moved = arrival;
    publish(change);
  }
  void emitFatal(int number, const std::string& message) {
    PanelChange change;
    change.kind = PanelChange::Kind::Fatal;
    change.errorNumber = number;
    change.errorMessage = message;
    publish(change);
  }

 private:
  CommandStatus clickNow(std::string_view element) {
    auto found = elements_.find(std::string(element));
    if (found == elements_.end()) return CommandStatus::UnknownElement;
    if (found->second.kind != ElementView::Kind::Button && found->second.kind != ElementView::Kind::Picture)
      return CommandStatus::NotClickable;
    if (closing) return CommandStatus::Closing;
    if (element == "cmd_B") {
      setBack("cmd_B", 16777215);
      emitPort(4);
    }
    return CommandStatus::Done;
  }
  void add(ElementView element) {
    order_.push_back(element.name);
    elements_[element.name] = std::move(element);
  }
  void emitElement(const std::string& name) {
    PanelChange change;
    change.kind = PanelChange::Kind::Element;
    change.element = elements_.at(name);
    publish(change);
  }
  void publish(const PanelChange& change) {
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(change);
  }

  std::map<std::string, ElementView> elements_;
  std::vector<std::string> order_;
  std::map<std::string, StateView> states_;
  std::map<int, Listener> listeners_;
  int lastSubscription_ = 0;
};
