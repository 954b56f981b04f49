#include "tests/support/random_session.h"

#include <cmath>
#include <random>

#include "io/virtual_time.h"
#include "core/form1.h"
#include "model/conversions.h"
#include "io/simulated_port.h"
#include "io/recording_sound_player.h"

namespace {

// Checks every byte that reaches the port against the panel and the power state.
class CheckingPort : public PortLibrary {
 public:
  CheckingPort(PortLibrary& inner, const VirtualTime& time, RandomSessionReport& report)
      : inner_(inner), time_(time), report_(report) {}
  void watch(Form1& form) { form_ = &form; }

  std::int16_t InitializeWinIo() override { return inner_.InitializeWinIo(); }
  void ShutdownWinIo() override { inner_.ShutdownWinIo(); }
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override {
    ++report_.portWrites;
    check(value & 0xFF);
    return inner_.SetPortVal(address, value, width);
  }

 private:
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
  void check(int byte) {
    const Element* lamps[8] = {&form_->D0, &form_->D1, &form_->D2, &form_->D3,
                               &form_->D4, &form_->D5, &form_->D6, &form_->D7};
    for (int bit = 0; bit < 8; ++bit)
      if ((lamps[bit]->BackColor() == colour::kGreen) != bool(byte >> bit & 1))
        fail("lamp D" + std::to_string(bit) + " does not mirror the byte written", byte);
    if (form_->energy == 1) {
      if (!oneOf(byte & 15, {1, 2, 4, 8})) fail("energized, but the horizontal nibble is not one coil", byte);
      const int high = byte & 240;
      if (!(oneOf(high, {16, 32, 64, 128}) || (high == 0 && !verticalSinceZero_)))
        fail("energized, but the vertical nibble is not one coil", byte);
      if (high != 0) verticalSinceZero_ = true;
    } else if (byte != 0) {
      fail("de-energized, but the port received a coil pattern", byte);
    }
    if (byte == 0) verticalSinceZero_ = false;
  }

  PortLibrary& inner_;
  const VirtualTime& time_;
  RandomSessionReport& report_;
  Form1* form_ = nullptr;
  bool verticalSinceZero_ = false;
};

// Checks each position shown against its goal.
class PositionWatch : public PanelObserver {
 public:
  PositionWatch(Form1& form, RandomSessionReport& report) : form_(form), report_(report) {}
  // An operator action may set goals and counts (Zero Calc): compare only
  // what the step tick does between two actions.
  void forget() { horizontal_.valid = vertical_.valid = false; }
  void elementChanged(const Element& element, Attribute attribute) override {
    if (attribute != Attribute::Text) return;
    if (&element == &form_.txt_actual_h)
      check(horizontal_, form_.position_command_H.number(), form_.position_actual_H.number(), "horizontal");
    if (&element == &form_.txt_actual_v)
      check(vertical_, form_.position_command_V, form_.position_actual_V.number(), "vertical");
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

  Form1& form_;
  RandomSessionReport& report_;
  Seen horizontal_, vertical_;
};

class HeadlessWindow : public WindowHost {
 public:
  void closeWindow() override {}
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
    case 0: return std::to_string(int(random() % 121) - 60);
    case 1: return std::to_string(int(random() % 801) - 400);
    case 2: return std::string(300, char('0' + random() % 10));
    case 3: {  // Random bytes, non-ASCII and control characters included.
      std::string text(random() % 12, ' ');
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
  std::vector<SoundCommand> sounds;
  RecordingSoundPlayer player1(time, "MMCWAVE", sounds), player2(time, "MMCWAVE_2", sounds);
  HeadlessWindow window;
  Form1 form(Platform{port, player1, player2, time, time, window});
  port.watch(form);
  PositionWatch positions(form, report);
  form.addObserver(&positions);
  time.attach(form);

  std::vector<Element*> clickable, fields;
  for (Element* e : form.elements()) {
    if (e->kind() == ElementKind::Button || e->kind() == ElementKind::PictureButton) clickable.push_back(e);
    if (e->kind() == ElementKind::EntryField) fields.push_back(e);
  }
  auto randomAction = [&]() -> std::function<void()> {
    if (random() % 3 == 0) {
      Element* field = fields[random() % fields.size()];
      std::string text = randomText(random, field == &form.txt_DELAY);
      return [field, text] { field->setText(text); };
    }
    Element* element = clickable[random() % clickable.size()];
    return [&form, &positions, element] {
      positions.forget();
      form.click(*element);
    };
  };

  try {
    form.Form_Load();
    const auto end = static_cast<std::int64_t>(virtualHours * 3600 * 1000);
    while (time.now() < end) {
      randomAction()();
      ++report.actions;
      // Sometimes an action falls due inside a running wait.
      if (random() % 4 == 0) time.schedule(time.now() + random() % 3000, randomAction());
      const std::int64_t wait = random() % 10 == 0 ? random() % 30000 : random() % 3000;
      time.runUntil(time.now() + wait);
      sounds.clear();
    }
  } catch (const std::exception& e) {
    report.violations.push_back(std::string("escaped: ") + e.what());
  }
  report.virtualMilliseconds = time.now();
  form.removeObserver(&positions);
  return report;
}
