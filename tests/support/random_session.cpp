/*
 * Runs one random operator session, from a seed, against a headless rig on virtual time, and
 * gathers what broke the rules into a RandomSessionReport. CheckingPort sits between the
 * controller and the simulated port: it counts each write and checks the byte against the panel's
 * line lamps and the coil state. PositionWatch hears panel changes and checks that each shown
 * position only closes on its goal. RunRandomSession wires both in, then alternates random clicks
 * and typed texts with random waits until the requested virtual hours have passed.
 */
#include "tests/support/random_session.h"

#include <cmath>
#include <random>

#include "control/headless_rig.h"
#include "model/conversions.h"

namespace {

// Checks every byte that reaches the port against the panel and the power state.
class CheckingPort : public PortOutput {
 public:
  CheckingPort(PortOutput& inner, const VirtualTime& time, RandomSessionReport& report)
      : inner_(inner), time_(time), report_(report) {}
  void watch(const Controller& controller) { controller_ = &controller; }

  bool open() override { return inner_.open(); }
  void close() override { inner_.close(); }
  // A byte that breaks a rule is still passed on, so the session carries on and every breach gets
  // logged.
  bool write(std::uint8_t lines) override {
    ++report_.portWrites;
    check(lines);
    return inner_.write(lines);
  }

 private:
  // Keeping at most 20 entries stops a session that goes wrong early from growing the report
  // without bound.
  void fail(const std::string& what, int byte) {
    if (report_.violations.size() < 20)
      report_.violations.push_back(what + " (byte " + std::to_string(byte) + " at " +
                                   std::to_string(time_.now()) + " ms)");
  }
  static bool oneOf(int nibble, std::initializer_list<int> allowed) {
    for (int a : allowed)
      if (nibble == a) return true;
    return false;
  }
  // controller_ is read here, so watch has to be called before the first write.
  void check(int byte) {
    for (int bit = 0; bit < 8; ++bit)
      if ((controller_->panel().lineLamp(bit).backColour() == colour::kGreen) != bool(byte >> bit & 1))
        fail("lamp D" + std::to_string(bit) + " does not mirror the byte written", byte);
    if (controller_->coils().energized()) {
      if (!oneOf(byte & 15, {1, 2, 4, 8})) fail("energized, but the horizontal nibble is not one coil", byte);
      const int high = byte & 240;
      // The high nibble may be 0 only until a vertical coil has been seen since the last all-zero
      // byte. For example, 0x01 passes after 0; after 0x11, a following 0x01 fails.
      if (!(oneOf(high, {16, 32, 64, 128}) || (high == 0 && !verticalSinceZero_)))
        fail("energized, but the vertical nibble is not one coil", byte);
      if (high != 0) verticalSinceZero_ = true;
    } else if (byte != 0) {
      fail("de-energized, but the port received a coil pattern", byte);
    }
    if (byte == 0) verticalSinceZero_ = false;
  }

  PortOutput& inner_;
  const VirtualTime& time_;
  RandomSessionReport& report_;
  const Controller* controller_ = nullptr;
  bool verticalSinceZero_ = false;
};

// Checks each position shown against its goal.
class PositionWatch {
 public:
  PositionWatch(const Controller& controller, RandomSessionReport& report)
      : controller_(controller), report_(report) {}
  // An operator action may set goals and counts (Zero Calc): compare only
  // what the step tick does between two actions.
  void forget() { horizontal_.valid = vertical_.valid = false; }
  // Only updates to the two shown-position fields trigger a check, and every other change is
  // ignored.
  void changed(const PanelChange& change) {
    if (change.kind != PanelChange::Kind::Element) return;
    const Axis& h = controller_.horizontal();
    const Axis& v = controller_.vertical();
    if (change.element.name == "txt_actual_h")
      check(horizontal_, h.command().number(), h.actual().number(), "horizontal");
    if (change.element.name == "txt_actual_v")
      check(vertical_, v.command().number(), v.actual().number(), "vertical");
  }

 private:
  struct Seen {
    double goal = 0, actual = 0;
    bool valid = false;
  };
  // A count settles on the whole step at or below its goal (a fractional goal
  // is never reached exactly), and moves only towards that step.
  void check(Seen& seen, double goal, double actual, const char* axis) {
    ++report_.positionsChecked;
    if (seen.valid && goal == seen.goal) {
      const double rest = std::floor(goal);
      const double before = rest - seen.actual, now = rest - actual;
      if (std::abs(now) > std::abs(before) || (before > 0 && now < 0) || (before < 0 && now > 0))
        if (report_.violations.size() < 20)
          report_.violations.push_back(
              std::string(axis) + " position moved past or away from its goal: " + NumberText(seen.actual) +
              " -> " + NumberText(actual) + " for goal " + NumberText(goal));
    }
    seen = {goal, actual, true};
  }

  const Controller& controller_;
  RandomSessionReport& report_;
  Seen horizontal_, vertical_;
};

// Texts an operator might type, the awkward ones included.
std::string randomText(std::mt19937& random, bool forDelay) {
  static const char* const kDelays[] = {"0",  "0.5",  "1",     "2",     "",   "abc",
                                        "-1", "1e39", "1e400", " 0.25", "1,5"};
  static const char* const kTexts[] = {
      "",    " ",   "+",        "-",     "1,5",    "2.5e1", "1e400",  "-1e400", "2.5",  "-2.5",  "25", "-25",
      "30",  "-40", "abc",      "32767", "-32768", "40000", "1e39",   "\t7",    "  -4", "0",     "3",  "50",
      "-50", "400", "\xC3\xBC", "\x01",  "7\x7F",  "\r\n",  "+.5e-1", "99999",  "0.5",  "1.2.3", "e5", "-0"};
  if (forDelay) return kDelays[random() % std::size(kDelays)];
  switch (random() % 8) {
    // A whole number from −60 to 60.
    case 0: return std::to_string(int(random() % 121) - 60);
    // A whole number from −400 to 400.
    case 1: return std::to_string(int(random() % 801) - 400);
    // 300 copies of a single digit.
    case 2: return std::string(300, char('0' + random() % 10));
    case 3: {  // Random bytes, non-ASCII and control characters included.
      std::string text(random() % 12, ' ');
      // Each byte is from 1 to 255, so the text never holds a NUL.
      for (char& c : text) c = char(1 + random() % 255);
      return text;
    }
    default: return kTexts[random() % std::size(kTexts)];
  }
}

}  // namespace

RandomSessionReport RunRandomSession(std::uint32_t seed, double virtualHours) {
  RandomSessionReport report;
  std::mt19937 random(seed);
  VirtualTime time(LocalDateTime{2005, 1, 12, 23, 0, 0, 0});
  SimulatedPort simulated;
  CheckingPort port(simulated, time, report);
  HeadlessRig rig(time, port);
  // This comes before rig.start, because CheckingPort reads the controller on every byte written.
  port.watch(rig.controller);
  PositionWatch positions(rig.controller, report);
  rig.access.subscribe([&positions](const PanelChange& change) { positions.changed(change); });

  std::vector<std::string> clickable, fields;
  for (const ElementView& e : rig.access.panel()) {
    if (e.kind == ElementView::Kind::Button || e.kind == ElementView::Kind::Picture)
      clickable.push_back(e.name);
    if (e.kind == ElementView::Kind::Field) fields.push_back(e.name);
  }
  // One action in three types a random text into a random field, with delay-style texts for
  // txt_DELAY; the rest click a random button or picture.
  auto randomAction = [&]() -> std::function<void()> {
    if (random() % 3 == 0) {
      const std::string& field = fields[random() % fields.size()];
      std::string text = randomText(random, field == "txt_DELAY");
      // field refers to an element of fields, which is not changed after it is filled, so the
      // reference stays valid for the session.
      return [&rig, &field, text] { rig.type(field, text); };
    }
    const std::string& element = clickable[random() % clickable.size()];
    // A click may reset goals and counts, so the position history is dropped first.
    return [&rig, &positions, &element] {
      positions.forget();
      rig.click(element);
    };
  };

  try {
    rig.start();
    // Virtual hours converted to milliseconds, the unit of time.now().
    const auto end = static_cast<std::int64_t>(virtualHours * 3600 * 1000);
    while (time.now() < end) {
      randomAction()();
      ++report.actions;
      // Sometimes an action falls due inside a running wait.
      if (random() % 4 == 0) time.schedule(time.now() + random() % 3000, randomAction());
      // One wait in ten is up to 30 s; the rest are up to 3 s.
      const std::int64_t wait = random() % 10 == 0 ? random() % 30000 : random() % 3000;
      time.runUntil(time.now() + wait);
      // Recorded sounds are cleared each round so they do not pile up over many virtual hours.
      rig.sounds.clear();
    }
  } catch (const std::exception& e) {
    report.violations.push_back(std::string("escaped: ") + e.what());
  }
  report.virtualMilliseconds = time.now();
  return report;
}
