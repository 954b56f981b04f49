/*
 * Maps the panel's external names onto the controller. One table pairs button member pointers with
 * the action each click runs; another pairs state variable names with readers that print the value
 * with its kind. Click finds its row by comparing the element's address with the same member of
 * the controller's own panel. ReadState scans the names in table order, StateNames exposes them in
 * that same order, and PortVerb gives the text for each port call.
 */
#include "control/names.h"

#include <array>
#include <cstdint>

#include "model/conversions.h"

namespace {

// Holds a member pointer rather than an element, so the table is a constant and each click is
// matched against whatever panel the controller holds.
struct ClickRow {
  Element PanelModel::*element;
  void (*action)(Controller&);
};

// The four target buttons map to indices 0 to 3, in the same order as the kept targets. The
// decrease and increase buttons nudge by -1 and +1.
constexpr ClickRow kClicks[] = {
    {&PanelModel::targetAButton, [](Controller& c) { c.pressTarget(0); }},
    {&PanelModel::targetBButton, [](Controller& c) { c.pressTarget(1); }},
    {&PanelModel::targetCButton, [](Controller& c) { c.pressTarget(2); }},
    {&PanelModel::targetDButton, [](Controller& c) { c.pressTarget(3); }},
    {&PanelModel::horizontalGo, [](Controller& c) { c.axisButton(c.horizontal()); }},
    {&PanelModel::verticalGo, [](Controller& c) { c.axisButton(c.vertical()); }},
    {&PanelModel::horizontalZero, [](Controller& c) { c.zero(c.horizontal()); }},
    {&PanelModel::verticalZero, [](Controller& c) { c.zero(c.vertical()); }},
    {&PanelModel::sequenceButton, [](Controller& c) { c.startSequence(); }},
    {&PanelModel::automationButton, [](Controller& c) { c.startAutomation(); }},
    {&PanelModel::energizeButton, [](Controller& c) { c.energize(); }},
    {&PanelModel::saverButton, [](Controller& c) { c.toggleSaver(); }},
    {&PanelModel::horizontalDecrease, [](Controller& c) { c.nudge(c.horizontal(), -1); }},
    {&PanelModel::horizontalIncrease, [](Controller& c) { c.nudge(c.horizontal(), +1); }},
    {&PanelModel::verticalDecrease, [](Controller& c) { c.nudge(c.vertical(), -1); }},
    {&PanelModel::verticalIncrease, [](Controller& c) { c.nudge(c.vertical(), +1); }},
    {&PanelModel::stopPicture, [](Controller& c) { c.stop(); }},
};

// whole and single always print a fixed kind; dynamic prints whatever kind the value holds at that
// moment.
StateView whole(std::int16_t value) { return {"int", NumberText(value)}; }
StateView single(float value) { return {"float", NumberText(value)}; }
StateView dynamic(const DynamicValue& value) {
  switch (value.kind()) {
    // An empty value prints as kind "empty" with empty text.
    case DynamicValue::Kind::Empty: return {"empty", ""};
    case DynamicValue::Kind::Integer: return {"int", NumberText(value)};
    // Double leaves the switch and shares the return below.
    case DynamicValue::Kind::Double: break;
  }
  return {"double", NumberText(value)};
}

struct StateRow {
  std::string_view name;
  StateView (*read)(const Controller&);
};

// The kinds are those scripts have always seen: a variable that starts empty
// prints "empty" until something is stored in it.
constexpr StateRow kState[] = {
    {"outport", [](const Controller& c) { return whole(c.coils().address()); }},
    {"portD", [](const Controller& c) { return dynamic(c.coils().lines()); }},
    {"energy", [](const Controller& c) { return whole(c.coils().energizedFlag()); }},
    {"position_actual_H", [](const Controller& c) { return dynamic(c.horizontal().actual()); }},
    {"position_actual_V", [](const Controller& c) { return dynamic(c.vertical().actual()); }},
    {"position_command_H", [](const Controller& c) { return dynamic(c.horizontal().command()); }},
    {"position_command_V", [](const Controller& c) { return dynamic(c.vertical().command()); }},
    {"index_H", [](const Controller& c) { return dynamic(c.horizontal().phase()); }},
    {"index_V", [](const Controller& c) { return dynamic(c.vertical().phase()); }},
    {"h_max_range", [](const Controller& c) { return dynamic(c.horizontal().upperLimit()); }},
    {"h_min_range", [](const Controller& c) { return dynamic(c.horizontal().lowerLimit()); }},
    {"launch_A", [](const Controller& c) { return dynamic(c.targets()[0].launched); }},
    {"launch_B", [](const Controller& c) { return dynamic(c.targets()[1].launched); }},
    {"launch_C", [](const Controller& c) { return dynamic(c.targets()[2].launched); }},
    {"launch_D", [](const Controller& c) { return dynamic(c.targets()[3].launched); }},
    {"sequence_active", [](const Controller& c) { return whole(c.sequence().activeFlag()); }},
    {"sequence", [](const Controller& c) { return dynamic(c.sequence().nextLeg()); }},
    {"cycle_set", [](const Controller& c) { return whole(c.sequence().cyclesWanted()); }},
    {"cycle", [](const Controller& c) { return dynamic(c.sequence().cycle()); }},
    {"delay", [](const Controller& c) { return single(c.sequence().intermission()); }},
    {"current", [](const Controller& c) { return single(c.sequence().waitStart()); }},
    {"blink", [](const Controller& c) { return whole(c.sequence().blinkPhase()); }},
    {"batt_saver", [](const Controller& c) { return whole(c.power().saverFlag()); }},
    {"batt_saver_count", [](const Controller& c) { return dynamic(c.power().saverCount()); }},
};

// The names are copied out once at compile time, so StateNames can hand out a span without
// building anything per call. The array's size follows the table's.
constexpr auto kStateNames = [] {
  std::array<std::string_view, std::size(kState)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kState[i].name;
  return names;
}();

}  // namespace

// Returns true only for buttons and picture buttons, and false for every other element kind.
bool IsClickable(const Element& element) {
  return element.kind() == ElementKind::Button || element.kind() == ElementKind::PictureButton;
}

bool Click(Controller& controller, const Element& element) {
  for (const ClickRow& row : kClicks) {
    // The test compares addresses, so an equal element from another panel does not match. The
    // first matching row's action runs, and Click reports true.
    if (&(controller.panel().*row.element) == &element) {
      row.action(controller);
      return true;
    }
  }
  // Returns false for an element with no row, whatever its kind; nothing runs then.
  return false;
}

// A linear scan of the state table; an unknown name gives nullopt.
std::optional<StateView> ReadState(const Controller& controller, std::string_view name) {
  for (const StateRow& row : kState)
    if (row.name == name) return row.read(controller);
  return std::nullopt;
}

std::span<const std::string_view> StateNames() { return kStateNames; }

// Open and Close each return their own verb; Write leaves the switch and shares the return below.
std::string_view PortVerb(PortCall::Function function) {
  switch (function) {
    case PortCall::Function::Open: return "InitializeWinIo";
    case PortCall::Function::Close: return "ShutdownWinIo";
    case PortCall::Function::Write: break;
  }
  return "SetPortVal";
}
