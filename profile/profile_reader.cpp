/*
 * Turns a mount profile's text into a MountProfile. ParseMountProfile parses the TOML and hands
 * the root to ReadProfile, which reads the top level and the shared [simulation], then the
 * [horizontal] and [vertical] tables through ReadAxis. Every check goes through ProfileTable,
 * which throws ProfileProblem at the first bad key. ParseMountProfile catches that and TOML syntax
 * errors alike, turns either into the one-line error, and returns nothing. ReadMountProfile reads
 * the file first and then parses its text the same way.
 */
#include "profile/profile_reader.h"

#include <array>
#include <cmath>

#include "profile/profile_file.h"
#include "profile/profile_table.h"

namespace {

// The panel counts each axis's steps in 16 bits: limits stay within them.
constexpr double kLowestStep = -32768;
constexpr double kHighestStep = 32767;
constexpr std::size_t kLongestName = 64;  // Captions and the API show it whole.

// The allowed ranges: wide enough for any motor and gearbox on such a mount,
// narrow enough that a slip of the keyboard (a sign, three zeros) is caught.
Range MotorSteps() { return {4, 100000, "full steps per motor revolution"}; }
Range GearRatio() { return {0.01, 10000, "motor turns per turn of the axis"}; }
Range MaxSpeed() { return {0.01, 100000, "degrees per second"}; }
Range Acceleration() { return {0, 1000000, "degrees per second squared; 0: no ramp"}; }
Range Backlash() { return {0, 10, "degrees"}; }
Range PullOutRate() { return {1, 100000, "full steps per second"}; }
Range MaxAcceleration() { return {1, 10000000, "full steps per second squared"}; }

// `simulation` holds the starting values and is taken by value. Keys that are absent keep them, so
// an axis's own table changes only the keys it names on top of the shared one, and the shared one
// changes only its keys on top of MotorSimulation{}. The empty second list means no sub-table is
// allowed here.
MotorSimulation ReadSimulation(const ProfileTable& table, MotorSimulation simulation) {
  table.allowOnly({"pull_out_rate", "max_acceleration"}, {});
  simulation.pullOutRate = table.number("pull_out_rate", PullOutRate()).value_or(simulation.pullOutRate);
  simulation.maxAcceleration =
      table.number("max_acceleration", MaxAcceleration()).value_or(simulation.maxAcceleration);
  return simulation;
}

DriveMode ReadDrive(const ProfileTable& table) {
  // An absent drive reads as "wave", and choice refuses any other text, so the last return is
  // reached only for "wave" or an absent key.
  const std::string drive = table.choice("drive", {"wave", "full", "half"}).value_or("wave");
  if (drive == "full") return DriveMode::Full;
  if (drive == "half") return DriveMode::Half;
  return DriveMode::Wave;
}

std::array<int, 4> ReadCoilOrder(const ProfileTable& table) {
  // The default when coil_order is absent is the panel's own wiring, the one the message below
  // quotes.
  std::array<int, 4> order{0, 2, 1, 3};
  const toml::node* node = table.node("coil_order");
  if (node == nullptr) return order;
  const std::string problem =
      "must list the lines 0, 1, 2 and 3 once each, in the order the field turns (coils A, B, A', B'; the "
      "panel's own wiring is [0, 2, 1, 3])";
  const toml::array* lines = node->as_array();
  // refuse never returns, so past this line `lines` is non-null and has exactly four entries,
  // which makes lines->get(i) below valid.
  if (lines == nullptr || lines->size() != order.size()) table.refuse("coil_order", problem);
  std::array<bool, 4> seen{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto* line = lines->get(i)->as_integer();
    if (line == nullptr || line->get() < 0 || line->get() > 3 || seen[std::size_t(line->get())])
      table.refuse("coil_order", problem);
    seen[std::size_t(line->get())] = true;
    order[i] = int(line->get());
  }
  return order;
}

// One travel limit, given in degrees or in steps of the drive mode.
struct Bound {
  // `lower` picks the side of zero the limit must lie on, and the wording of its messages.
  std::string_view degreesKey, stepsKey;
  bool lower;
};
constexpr Bound kLowerBound{"min_degrees", "min_steps", true};
constexpr Bound kUpperBound{"max_degrees", "max_steps", false};

// The limit in steps from zero; nothing when the profile gives none. Both
// kinds lie on their side of zero: the axis starts there, and Zero Calc
// makes where it stands the new zero.
std::optional<double> ReadBound(const ProfileTable& table, const AxisProfile& axis, const Bound& bound) {
  const bool inDegrees = table.has(bound.degreesKey), inSteps = table.has(bound.stepsKey);
  if (inDegrees && inSteps) {
    const bool stepsLater = table.line(bound.stepsKey) >= table.line(bound.degreesKey);
    const std::string_view first = stepsLater ? bound.degreesKey : bound.stepsKey;
    table.refuse(stepsLater ? bound.stepsKey : bound.degreesKey,
                 std::string(first) + " is given too (line " + std::to_string(table.line(first)) +
                     "): give the " + (bound.lower ? "lower" : "upper") +
                     " limit in degrees or in steps, not both");
  }
  // Used only in messages: the half drive counts half steps.
  const std::string steps = axis.drive == DriveMode::Half ? "half steps" : "steps";
  const std::string side = bound.lower ? "at most 0" : "at least 0";
  if (inSteps) {
    // Lower limits may run from -32768 to 0 and upper ones from 0 to 32767. integer() refuses
    // anything else, so dereferencing its result is sound whenever the key is present.
    const Range range{bound.lower ? kLowestStep : 0, bound.lower ? 0 : kHighestStep,
                      steps + " from zero, where the axis starts; " + side};
    return double(*table.integer(bound.stepsKey, range));
  }
  if (!inDegrees) return std::nullopt;
  // As far as the 16-bit count reaches, shown (and checked) to the hundredth
  // of a degree inside it.
  const Range range{bound.lower ? std::ceil(axis.degreesOf(kLowestStep) * 100) / 100 : 0,
                    bound.lower ? 0 : std::floor(axis.degreesOf(kHighestStep) * 100) / 100,
                    "degrees from zero, where the axis starts; " + side +
                        ", and within the 16-bit step count at " +
                        ProfileNumberText(axis.stepsPerRevolution()) + " " + steps + " a turn"};
  // Any accepted angle therefore converts back inside the 16-bit count. The lower end is rounded
  // up and the upper end down to the hundredth: an upper end of 1234.567 degrees would allow at
  // most 1234.56.
  double limit = axis.stepsOf(*table.number(bound.degreesKey, range));
  // Whole steps, rounded inward so the axis never passes the angle given
  // (after taking out the conversion's rounding error).
  if (std::abs(limit - std::round(limit)) < 1e-6) limit = std::round(limit);
  // For example, upper 45.7 becomes 45 and lower -12.3 becomes -12. A conversion result of
  // 45.9999998 was already snapped to 46 above and stays 46 rather than dropping to 45. A lower
  // limit of -0.4 gives ceil -0.0, which the addition turns into 0.
  return (bound.lower ? std::ceil(limit) : std::floor(limit)) + 0.0;  // + 0.0: no -0.
}

// Runs after motor steps, gear ratio and drive are set, since ReadBound converts through the
// axis's own methods.
void ReadLimits(const ProfileTable& table, AxisProfile& axis) {
  axis.minimum = ReadBound(table, axis, kLowerBound);
  axis.maximum = ReadBound(table, axis, kUpperBound);
  // The lower limit is at most 0 and the upper at least 0, so only both landing on step 0 fails
  // here. For example, min_degrees = -0.001 rounds up to 0 while max_steps = 0.
  if (!axis.minimum || !axis.maximum || *axis.minimum < *axis.maximum) return;
  // Whichever form was given. The check above has already refused giving both.
  const std::string_view lower =
      table.has(kLowerBound.stepsKey) ? kLowerBound.stepsKey : kLowerBound.degreesKey;
  const std::string_view upper =
      table.has(kUpperBound.stepsKey) ? kUpperBound.stepsKey : kUpperBound.degreesKey;
  table.refuse(upper, "leaves the axis no room: with " + std::string(lower) + " (line " +
                          std::to_string(table.line(lower)) + ") both limits come to step " +
                          ProfileNumberText(*axis.maximum) +
                          "; the upper limit must lie above the lower one");
}

AxisProfile ReadAxis(const ProfileTable& table, const std::string& defaultName,
                     const MotorSimulation& shared) {
  // Unknown keys are refused before required ones are checked, so a typo such as "max_sped" is
  // reported as a typo and not as a missing max_speed.
  table.allowOnly(
      {"name", "motor_steps", "gear_ratio", "drive", "coil_order", "inverted", "min_degrees", "max_degrees",
       "min_steps", "max_steps", "max_speed", "acceleration", "start_speed", "backlash"},
      {"simulation"});
  // Required keys are checked before they are read, so the dereferences of integer() and number()
  // below always have a value. motor_steps is described as an integer because it is read with
  // integer().
  table.require("motor_steps", RangeText(MotorSteps(), true));
  table.require("max_speed", RangeText(MaxSpeed()));
  AxisProfile axis;
  axis.name = table.text("name", kLongestName).value_or(defaultName);
  axis.motorStepsPerRevolution = int(*table.integer("motor_steps", MotorSteps()));
  axis.gearRatio = table.number("gear_ratio", GearRatio()).value_or(1);
  axis.drive = ReadDrive(table);
  axis.coilOrder = ReadCoilOrder(table);
  axis.inverted = table.flag("inverted").value_or(false);
  ReadLimits(table, axis);
  axis.maxSpeed = *table.number("max_speed", MaxSpeed());
  axis.acceleration = table.number("acceleration", Acceleration()).value_or(0);
  // This range depends on max_speed, so max_speed must be read first.
  const Range startSpeed{0, axis.maxSpeed, "degrees per second; at most max_speed"};
  axis.startSpeed = table.number("start_speed", startSpeed).value_or(0);
  axis.backlash = table.number("backlash", Backlash()).value_or(0);
  const auto simulation = table.table("simulation");
  // An axis without its own [simulation] uses the shared values as they stand.
  axis.simulation = simulation ? ReadSimulation(*simulation, shared) : shared;
  return axis;
}

// The file's name without its folder and ".toml": the profile's name when it gives none.
std::string NameFromPath(const std::string& path) {
  // Without a '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  // For example, "profiles/classic.toml" gives "classic". A bare ".toml" stays as it is, because
  // only a longer name loses the suffix.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 5 && name.ends_with(".toml")) name.resize(name.size() - 5);
  return name;
}

MountProfile ReadProfile(const toml::table& root, const std::string& path) {
  const ProfileTable top(root, "", path);
  top.allowOnly({"name", "linked_moves"}, {"horizontal", "vertical", "simulation"});
  MountProfile profile;
  profile.file = path;
  profile.name = top.text("name", kLongestName).value_or(NameFromPath(path));
  profile.linkedMoves = top.flag("linked_moves").value_or(false);
  const auto simulation = top.table("simulation");
  const MotorSimulation shared =
      simulation ? ReadSimulation(*simulation, MotorSimulation{}) : MotorSimulation{};

  // refuseTable never returns, so the dereference of `table` only runs when the table exists. At
  // the top level the message names the file alone.
  const auto axisTable = [&](const std::string& name) {
    auto table = top.table(name);
    if (!table)
      top.refuseTable("the profile has no [" + name +
                      "] table: it describes both axes, each with at least motor_steps and max_speed "
                      "(see docs/mount-profile.md)");
    return *table;
  };
  const ProfileTable horizontal = axisTable("horizontal");
  profile.horizontal = ReadAxis(horizontal, "horizontal", shared);
  const ProfileTable vertical = axisTable("vertical");
  profile.vertical = ReadAxis(vertical, "vertical", shared);
  // Default names differ, so a clash needs at least one name given. For example, horizontal named
  // "vertical" with vertical unnamed is refused at the horizontal name, since vertical has no name
  // key.
  if (profile.horizontal.name == profile.vertical.name) {
    const ProfileTable& named = vertical.has("name") ? vertical : horizontal;
    named.refuse("name",
                 "both axes have this name: give each its own (captions and the API tell them apart by it)");
  }
  return profile;
}

}  // namespace

std::optional<MountProfile> ParseMountProfile(std::string_view text, const std::string& path,
                                              std::string& error) {
  try {
    const toml::table root = toml::parse(text, std::string_view(path));
    return ReadProfile(root, path);
  } catch (const toml::parse_error& failure) {
    // toml++ reports where the syntax error begins, so the message points at its line and column.
    const toml::source_position& at = failure.source().begin;
    error = path + ":" + std::to_string(at.line) + ": not valid TOML: " + std::string(failure.description()) +
            " (column " + std::to_string(at.column) + ")";
  } catch (const ProfileProblem& problem) {
    error = problem.what();
  }
  return std::nullopt;
}

// When ReadProfileFile fails it has already written `error`.
std::optional<MountProfile> ReadMountProfile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadProfileFile(path, text, error)) return std::nullopt;
  return ParseMountProfile(text, path, error);
}
