/*
 * Simulates a panel for the MQTT tests: the constructor builds a fixed list of elements and starts
 * a 50 ms precise timer, and every later text or background change goes through set(), which
 * stamps the elapsed time and hands a PanelChange to each subscribed listener. Clicks, typing and
 * moveTo() only change the command positions. tick() then steps each axis one step toward its
 * command, rewrites the actual positions, writes the coil pattern to the simulated port while
 * energized, and advances the A-B-C-D sequence once both axes have arrived. Port writes count
 * toward failAfterWrites, after which the timer stops and a Fatal change is sent. state() and
 * motionStatus() read the same integer fields that tick() updates.
 */
#include "tests/mqtt/fake_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Backgrounds are compared by equality elsewhere in this file (lamps against kRed and kWindow,
// target buttons against kWhite), so changing one of these values changes what tick() detects as
// well as what it shows.
constexpr std::uint32_t kGreen = 0x00FF00, kRed = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0x00FFFF,
                        kBlue = 0xFF0000, kCyan = 0xFFFF00, kWindow = 0x80000005;
// One coil on at a time: the horizontal motor on the low nibble, the
// vertical one on the high nibble.
constexpr std::uint8_t kCoil[4] = {1, 2, 4, 8};

// Every position and counter field is written as plain decimal integer text.
std::string Text(int value) { return std::to_string(value); }

}  // namespace

// Elements are appended in a fixed order, and panel() returns them in that order. Because the
// timer starts here, ticks begin as soon as an event loop runs; there is no separate start call.
FakePanel::FakePanel() {
  using K = ElementView::Kind;
  // A Timer gets 50 in the fifth ElementView member, the same value as the step interval; every
  // other kind gets 0.
  const auto add = [this](const char* name, K kind, const char* text, std::uint32_t back) {
    elements_.push_back(ElementView{name, kind, text, back, kind == K::Timer ? 50 : 0});
  };
  // Target B is 2/50 and C is -4/-50, so Target B clicked from zero keeps the vertical axis moving
  // for 50 ticks, about 2.5 s.
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{{"txt_HA", "0"},
                                                                                   {"txt_VA", "0"},
                                                                                   {"txt_HB", "2"},
                                                                                   {"txt_VB", "50"},
                                                                                   {"txt_HC", "-4"},
                                                                                   {"txt_VC", "-50"},
                                                                                   {"txt_HD", "0"},
                                                                                   {"txt_VD", "0"},
                                                                                   {"txt_command_h", "0"},
                                                                                   {"txt_command_v", "0"}})
    add(name, K::Field, text, kWindow);
  add("txt_actual_h", K::Field, "", kYellow);
  add("txt_actual_v", K::Field, "", kYellow);
  // Automation repeats the sequence this many times unless other text is typed here first.
  add("txt_CYCLE", K::Field, "3", kYellow);
  add("txt_AUTO", K::Field, "", kWindow);
  add("txt_DELAY", K::Field, "2", kWindow);
  add("txt_BATT_SAV", K::Field, "OFF", kRed);
  for (const char* name : {"cmd_A", "cmd_B", "cmd_C", "cmd_D", "cmd_H", "cmd_V", "cmd_AUTO", "cmd_ENERGIZE"})
    add(name, K::Button, name, kGreen);
  add("cmd_RESET_H", K::Button, "Zero Calc", kWindow);
  add("cmd_RESET_V", K::Button, "Zero Calc", kWindow);
  add("cmd_SEQUENCE", K::Button, "Sequence A-B-C-D", kYellow);
  add("cmd_POWER_IND", K::Button, "Power OFF", kRed);
  add("cmd_BATT_MANAGER", K::Button, "Batt Saver OFF/ON", kYellow);
  for (const char* name : {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}) add(name, K::Lamp, "", kWindow);
  for (const char* name : {"Image_H_DEC", "Image_H_INC", "Image_V_DEC", "Image_V_INC", "Image_STOP"})
    add(name, K::Picture, "", 0);
  add("Timer1", K::Timer, "", 0);

  // Change times are measured from construction, not from the first tick.
  clock_.start();
  stepTimer_.setTimerType(Qt::PreciseTimer);
  stepTimer_.setInterval(50);
  // The connection has no context object, so it lasts as long as stepTimer_, a member that is
  // destroyed with the panel.
  QObject::connect(&stepTimer_, &QTimer::timeout, [this] { tick(); });
  stepTimer_.start();
}

// There is no not-found result, so each caller passes a name the constructor added; click() and
// type() check with show() first.
ElementView& FakePanel::at(std::string_view name) {
  return *std::find_if(elements_.begin(), elements_.end(),
                       [name](const ElementView& e) { return e.name == name; });
}

// Listeners are called in subscription-id order, because std::map orders its keys; a listener
// added during the loop does not get this change.
void FakePanel::notify(const PanelChange& change) {
  const auto listeners = listeners_;  // A listener may unsubscribe.
  for (const auto& [id, listener] : listeners) listener(change);
}

// Every call notifies, even one that leaves the text unchanged. The change carries a copy of the
// whole element, which is why setBack() reuses this method to report a new background.
void FakePanel::set(std::string_view name, std::string text) {
  ElementView& element = at(name);
  element.text = std::move(text);
  PanelChange change;
  change.time = std::chrono::microseconds(clock_.nsecsElapsed() / 1000);
  change.element = element;
  notify(change);
}

// Sets the background, then resends the current text through set(), so listeners get a single
// change that holds both.
void FakePanel::setBack(std::string_view name, std::uint32_t back) {
  at(name).back = back;
  set(name, at(name).text);
}

// Parses the field's leading number, skipping one leading '+' because from_chars rejects it. Empty
// or unparsable text leaves value at 0, so "abc" gives 0 and "12x" gives 12; infinities and NaN
// also come back as 0.
double FakePanel::number(std::string_view name) {
  const std::string& text = at(name).text;
  double value = 0;
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  std::from_chars(begin, text.data() + text.size(), value);
  return std::isfinite(value) ? value : 0;
}

// energy_ is set first, so tick() writes to the port from the next tick on.
void FakePanel::energize() {
  energy_ = 1;
  setBack("cmd_POWER_IND", kGreen);
  set("cmd_POWER_IND", "POWER ON");
}

// Resets every lamp to the window background and ends with a write of 0, which turns all lines
// off; once the port has failed, that write is skipped.
void FakePanel::deEnergize() {
  energy_ = 0;
  for (const char* lamp : {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}) setBack(lamp, kWindow);
  setBack("cmd_POWER_IND", kRed);
  set("cmd_POWER_IND", "Power OFF");
  writePort(0);
}

// After a failure, every later write is ignored.
void FakePanel::writePort(std::uint8_t lines) {
  if (failed_) return;
  // The counter goes up before the check, so with failAfterWrites 5 the fifth write fails and no
  // PortWrite is sent for it. Every write counts toward this, including deEnergize()'s zero.
  ++portWrites_;
  PanelChange change;
  change.time = std::chrono::microseconds(clock_.nsecsElapsed() / 1000);
  if (failAfterWrites > 0 && portWrites_ >= failAfterWrites) {
    failed_ = true;
    // Stopping the timer freezes motion, so nothing steps or writes after the Fatal change.
    stepTimer_.stop();
    change.kind = PanelChange::Kind::Fatal;
    change.errorNumber = 999;
    change.errorMessage = "Cannot write to the port (simulated failure)";
    notify(change);
    // Listeners see the Fatal change before onFatal runs; in mqtt_fake_mount, onFatal ends the
    // event loop with 1.
    if (onFatal) onFatal();
    return;
  }
  change.kind = PanelChange::Kind::PortWrite;
  change.lines = lines;
  notify(change);
}

void FakePanel::arrived(const char* axis, int steps) {
  PanelChange change;
  change.kind = PanelChange::Kind::Moved;
  change.time = std::chrono::microseconds(clock_.nsecsElapsed() / 1000);
  // Degrees are steps times 1.8 passed through ShownDegrees; for example, 50 steps give 90 before
  // formatting.
  change.moved = {axis, axis, static_cast<double>(steps), ShownDegrees(steps * 1.8)};
  notify(change);
}

// Only the horizontal command is clamped, to ±25 steps; the vertical one is taken as given. Every
// move rewrites both command fields and energizes, even a move to the current position.
void FakePanel::goTo(int horizontal, int vertical) {
  commandH_ = std::clamp(horizontal, -25, 25);
  commandV_ = vertical;
  set("txt_command_h", Text(commandH_));
  set("txt_command_v", Text(commandV_));
  energize();
}

void FakePanel::target(char letter) {
  // Truncates each field toward zero (2.9 gives 2), moves there, and turns the letter's button
  // white; tick() turns it green again once both axes have arrived.
  const std::string h = std::string("txt_H") + letter, v = std::string("txt_V") + letter;
  goTo(static_cast<int>(number(h)), static_cast<int>(number(v)));
  setBack(std::string("cmd_") + letter, kWhite);
}

CommandStatus FakePanel::click(std::string_view name) {
  // Names missing from the panel give UnknownElement; known names with no branch below, such as
  // fields and lamps, give NotClickable.
  if (!show(name)) return CommandStatus::UnknownElement;
  // Matches exactly cmd_A to cmd_D; cmd_AUTO is longer, so it falls through to the sequence
  // branch.
  if (name.size() == 5 && name.starts_with("cmd_") && name[4] >= 'A' && name[4] <= 'D') {
    target(name[4]);
  } else if (name == "cmd_H" || name == "cmd_V") {
    // Only the pressed axis reads its command field. The other axis keeps commandH_ or commandV_,
    // so a move still pending on it is not lost.
    goTo(name == "cmd_H" ? static_cast<int>(number("txt_command_h")) : commandH_,
         name == "cmd_V" ? static_cast<int>(number("txt_command_v")) : commandV_);
  } else if (name.starts_with("Image_H_") || name.starts_with("Image_V_")) {
    const int delta = name.ends_with("INC") ? 1 : -1;
    // name[6] is the axis letter in Image_H_ and Image_V_. An arrow moves one step from the
    // current command, not from the actual position.
    goTo(commandH_ + (name[6] == 'H' ? delta : 0), commandV_ + (name[6] == 'V' ? delta : 0));
  } else if (name == "cmd_RESET_H" || name == "cmd_RESET_V") {
    (name == "cmd_RESET_H" ? actualH_ : actualV_) = 0;
    (name == "cmd_RESET_H" ? commandH_ : commandV_) = 0;
    set(name == "cmd_RESET_H" ? "txt_command_h" : "txt_command_v", "0");
  } else if (name == "cmd_ENERGIZE") {
    energize();
  } else if (name == "Image_STOP") {
    // Stop ends any sequence and de-energizes but leaves the commands as they are, so tick() still
    // steps the axes toward them, only without port writes.
    sequenceActive_ = false;
    deEnergize();
  } else if (name == "cmd_BATT_MANAGER") {
    battSaver_ = !battSaver_;
    setBack("txt_BATT_SAV", battSaver_ ? kBlue : kRed);
    set("txt_BATT_SAV", battSaver_ ? "10" : "OFF");
  } else if (name == "cmd_SEQUENCE" || name == "cmd_AUTO") {
    // With Sequence, cycles_ is 0, and the run ends after one pass because cycle_ becomes 1.
    // Automation reads txt_CYCLE instead; with 3, A-B-C-D runs three times.
    cycles_ = name == "cmd_AUTO" ? static_cast<int>(number("txt_CYCLE")) : 0;
    cycle_ = 0;
    if (name == "cmd_AUTO") set("txt_AUTO", "0");
    sequenceActive_ = true;
    // No move starts here: the next tick that finds both axes arrived targets A.
    leg_ = 0;
  } else {
    return CommandStatus::NotClickable;
  }
  return CommandStatus::Done;
}

CommandStatus FakePanel::type(std::string_view name, std::string_view text) {
  // Only Field elements accept text, and it is stored as given, without a number check.
  const auto element = show(name);
  if (!element) return CommandStatus::UnknownElement;
  if (element->kind != ElementView::Kind::Field) return CommandStatus::NotTypable;
  set(name, std::string(text));
  return CommandStatus::Done;
}

// The order matters: step, report arrivals, write the port, then advance the sequence. A leg's
// Moved change therefore comes before the next target's command changes.
void FakePanel::tick() {
  if (onTick) onTick();
  // One step towards the command; the coil phase turns with it (3 is -1 mod 4).
  const int stepH = commandH_ > actualH_ ? 1 : commandH_ < actualH_ ? -1 : 0;
  const int stepV = commandV_ > actualV_ ? 1 : commandV_ < actualV_ ? -1 : 0;
  actualH_ += stepH;
  actualV_ += stepV;
  // stepH != 0 sends Moved only on the tick that reaches the command, not on every idle tick spent
  // there.
  if (stepH != 0 && actualH_ == commandH_) arrived("horizontal", actualH_);
  if (stepV != 0 && actualV_ == commandV_) arrived("vertical", actualV_);
  // Adding 4 keeps the sum non-negative before the mask; phase 0 with step -1 gives 3.
  phaseH_ = (phaseH_ + stepH + 4) & 3;
  phaseV_ = (phaseV_ + stepV + 4) & 3;
  // Like the panel, the positions are rewritten on every tick, moving or not.
  set("txt_actual_h", Text(actualH_));
  set("txt_actual_v", Text(actualV_));
  if (energy_ == 1) {
    // Phases 1 and 2 give 2 | (4 << 4), which is 0x42.
    const std::uint8_t lines = static_cast<std::uint8_t>(kCoil[phaseH_] | (kCoil[phaseV_] << 4));
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t back = (lines >> bit) & 1 ? kRed : kWindow;
      std::string lamp = "D";
      lamp += std::to_string(bit);
      // A lamp is only reset when its bit flips, so an idle energized axis sends no lamp changes.
      if (at(lamp).back != back) setBack(lamp, back);
    }
    writePort(lines);
    // A write that has just failed ends the tick, so nothing else changes after the Fatal change.
    if (failed_) return;
  }
  // The rest runs only while both axes sit at their commands, which includes every idle tick.
  if (actualH_ != commandH_ || actualV_ != commandV_) return;
  for (const char* button : {"cmd_A", "cmd_B", "cmd_C", "cmd_D"})
    if (at(button).back == kWhite) setBack(button, kGreen);
  if (!sequenceActive_) return;
  // leg_ 0 to 3 pick A to D in turn; leg_ 4 means the pass is complete.
  if (leg_ < 4) {
    target(static_cast<char>('A' + leg_++));
    return;
  }
  ++cycle_;
  // Only Automation shows its running count in txt_AUTO.
  if (cycles_ > 0) set("txt_AUTO", Text(cycle_));
  if (cycle_ < cycles_) {
    leg_ = 0;
  } else {
    sequenceActive_ = false;
    setBack("txt_AUTO", kCyan);
    setBack("cmd_AUTO", kGreen);
  }
}

std::optional<ElementView> FakePanel::show(std::string_view name) const {
  for (const ElementView& element : elements_)
    if (element.name == name) return element;
  return std::nullopt;
}

// The map is rebuilt on every call, and sequence_active is reported as 0 or 1. Names outside it
// give nullopt; they must match stateNames().
std::optional<StateView> FakePanel::state(std::string_view variable) const {
  const std::map<std::string_view, int> values{{"energy", energy_},
                                               {"position_actual_H", actualH_},
                                               {"position_actual_V", actualV_},
                                               {"position_command_H", commandH_},
                                               {"position_command_V", commandV_},
                                               {"cycle", cycle_},
                                               {"sequence_active", sequenceActive_ ? 1 : 0}};
  const auto found = values.find(variable);
  if (found == values.end()) return std::nullopt;
  return StateView{"int", std::to_string(found->second)};
}

std::vector<ElementView> FakePanel::panel() const { return elements_; }

// Speed ±36 is 1.8 degrees per step at 20 steps a second, from the 50 ms tick.
MotionStatus FakePanel::motionStatus() const {
  const auto axis = [](const char* name, int actual, int command, std::optional<double> limit) {
    AxisStatus status;
    status.name = name;
    status.steps = actual;
    status.degrees = ShownDegrees(actual * 1.8);
    status.targetSteps = command;
    status.targetDegrees = ShownDegrees(command * 1.8);
    status.moving = actual != command;
    status.speed = actual < command ? 36 : actual > command ? -36 : 0;
    if (limit) status.minimum = -*limit, status.maximum = *limit;
    return status;
  };
  MotionStatus status;
  // The ±45-degree horizontal limit matches goTo()'s 25-step clamp at 1.8 degrees per step; the
  // vertical axis reports no limit.
  status.horizontal = axis("horizontal", actualH_, commandH_, 45);
  status.vertical = axis("vertical", actualV_, commandV_, std::nullopt);
  status.energized = energy_ == 1;
  return status;
}

// After validation, drives the panel the way a user would: it types the axis's command field, then
// clicks its button. For 30 horizontal steps, goTo() clamps the command to 25, so steps is 25 and
// cut is true; a fractional request such as 2.5 is typed as 2 and is also cut.
CommandStatus FakePanel::moveTo(const MoveRequest& request, MoveResult& result) {
  const MotionStatus status = motionStatus();
  result = {};
  result.problem = MoveProblem(request, status);
  if (!result.problem.empty()) return CommandStatus::BadRequest;
  result.axis = AxisKey(status, *AxisNamed(status, request.axis));
  const bool vertical = result.axis == "vertical";
  const double wanted = RequestedSteps(request, vertical ? status.vertical : status.horizontal);
  type(vertical ? "txt_command_v" : "txt_command_h",
       Text(static_cast<int>(std::clamp(wanted, -32768.0, 32767.0))));
  click(vertical ? "cmd_V" : "cmd_H");
  result.steps = vertical ? commandV_ : commandH_;
  result.degrees = ShownDegrees(result.steps * 1.8);
  result.cut = result.steps != wanted;
  return CommandStatus::Done;
}

// Must list the same names as the map in state().
std::vector<std::string> FakePanel::stateNames() const {
  return {"energy", "position_actual_H", "position_actual_V", "position_command_H", "position_command_V",
          "cycle",  "sequence_active"};
}

// Ids start at 1 and only increase, so unsubscribing an old id can never remove a newer listener.
int FakePanel::subscribe(Listener listener) {
  listeners_.emplace(nextSubscription_, std::move(listener));
  return nextSubscription_++;
}

// Erasing an id that is not present does nothing.
void FakePanel::unsubscribe(int subscription) { listeners_.erase(subscription); }
