// Bad profiles are refused with one line that starts with the file and the
// line of the mistake and names the key and what is allowed there, so that a
// typo or a slip of a sign never passes silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/profile_reader.h"
#include "tests/profile/profile_folder.h"

namespace {

// Lines 2-4 and 6-8: both axes with only the keys every profile needs.
std::string Axes(const std::string& horizontalExtra = "", const std::string& verticalExtra = "") {
  return "\n[horizontal]\nmotor_steps = 200\nmax_speed = 36\n" + horizontalExtra +
         "[vertical]\nmotor_steps = 200\nmax_speed = 36\n" + verticalExtra;
}

// said lists pieces that must each appear somewhere in the error. They are not the whole message;
// the file-and-line prefix is checked separately.
struct BadCase {
  const char* what;
  std::string text;
  // A table that is absent has no line. With 0, the message must start with the file name alone.
  int line;  // 0: the mistake has no line (a table left out).
  std::vector<std::string> said;
};

TEST(MountProfileBad, EachMistakeIsNamedWithItsLineKeyAndRange) {
  // The cases are grouped by kind of mistake. Each case's line number is counted from the text
  // that Axes builds.
  const BadCase cases[] = {
      // Names that are not the format's.
      {"a misspelt key, with the keys allowed there",
       Axes("", "max_sped = 40\n"),
       8,
       {"[vertical] max_sped: unknown key (did you mean max_speed?)", "[vertical] takes name, motor_steps,",
        "backlash and the table [vertical.simulation]"}},
      {"a misspelt table",
       "[horizontl]\nmotor_steps = 200\n" + Axes(),
       1,
       {"[horizontl]: unknown table (did you mean [horizontal]?)",
        "the top level takes name and linked_moves and the tables [horizontal], [vertical] and "
        "[simulation]"}},
      {"an unknown sub-table",
       Axes("[horizontal.limits]\nmin = 3\n"),
       5,
       {"[horizontal.limits]: unknown table"}},
      {"an unknown key at the top level",
       "speed = 3\n" + Axes(),
       1,
       {"speed: unknown key", "the top level takes"}},
      {"an unknown key in [simulation]",
       Axes() + "[simulation]\npullout_rate = 3\n",
       9,
       {"[simulation] pullout_rate: unknown key (did you mean pull_out_rate?)",
        "[simulation] takes pull_out_rate and max_acceleration"}},
      {"the first of two unknown keys in the file's order",
       Axes("zeta = 1\nalpha = 2\n"),
       5,
       {"[horizontal] zeta: unknown key"}},
      // The wrong type.
      {"an integer in quotes",
       "\n[horizontal]\nmotor_steps = \"200\"\nmax_speed = 36\n[vertical]\nmotor_steps = 200\nmax_speed = "
       "36\n",
       3,
       {"[horizontal] motor_steps = \"200\": must be an integer from 4 to 100000 (full steps per motor "
        "revolution)"}},
      {"a fraction where whole steps are counted",
       Axes("", "min_steps = -2.5\n"),
       8,
       {"[vertical] min_steps = -2.5: must be an integer from -32768 to 0"}},
      {"a word for a number",
       Axes("acceleration = \"fast\"\n"),
       5,
       {"[horizontal] acceleration = \"fast\": must be a number from 0 to 1000000"}},
      {"a number for a flag",
       Axes("inverted = 1\n"),
       5,
       {"[horizontal] inverted = 1: must be true or false"}},
      {"a number for a name", "name = 5\n" + Axes(), 1, {"name = 5: must be text in quotes, 1 to 64 bytes"}},
      {"a value for a table",
       "horizontal = 3\n" + Axes().substr(Axes().find("[vertical]")),
       1,
       {"horizontal = 3: must be a table: [horizontal] on a line of its own"}},
      {"a table for a value",
       "\n[horizontal]\nmotor_steps = 200\n[horizontal.max_speed]\n[vertical]\nmotor_steps = 200\nmax_speed "
       "= 36\n",
       4,
       {"[horizontal] max_speed is a table: must be a number"}},
      {"a date for a number",
       Axes("backlash = 1979-05-27\n"),
       5,
       {"[horizontal] backlash is a date or time: must be"}},
      {"a drive mode that does not exist",
       Axes("drive = \"quarter\"\n"),
       5,
       {"[horizontal] drive = \"quarter\": must be \"wave\", \"full\" or \"half\""}},
      // Out of range.
      {"too few motor steps",
       Axes().replace(Axes().find("200"), 3, "3"),
       3,
       {"[horizontal] motor_steps = 3: must be an integer from 4 to 100000"}},
      {"no gearing",
       Axes("gear_ratio = 0\n"),
       5,
       {"[horizontal] gear_ratio = 0: must be a number from 0.01 to 10000 (motor turns per turn of the "
        "axis)"}},
      {"not a number",
       Axes("", "backlash = nan\n"),
       8,
       {"[vertical] backlash = nan: must be a number from 0 to 10 (degrees)"}},
      {"an infinite gear", Axes("gear_ratio = inf\n"), 5, {"[horizontal] gear_ratio = inf: must be"}},
      {"an infinitely fast ramp",
       Axes("acceleration = -inf\n"),
       5,
       {"acceleration = -inf: must be a number from 0"}},
      {"a start above the top speed",
       Axes("start_speed = 40\n"),
       5,
       {"[horizontal] start_speed = 40: must be a number from 0 to 36 (degrees per second; at most "
        "max_speed)"}},
      {"a huge backlash",
       Axes("backlash = 45\n"),
       5,
       {"backlash = 45: must be a number from 0 to 10 (degrees)"}},
      {"a simulated motor that cannot move",
       Axes() + "[simulation]\npull_out_rate = 0\n",
       9,
       {"[simulation] pull_out_rate = 0: must be a number from 1 to 100000 (full steps per second)"}},
      {"an axis's own simulated motor out of range",
       Axes("", "[vertical.simulation]\nmax_acceleration = 1e9\n"),
       9,
       {"[vertical.simulation] max_acceleration = 1e+09: must be a number from 1 to 10000000"}},
      {"a limit past the 16-bit step count",
       "\n[horizontal]\nmotor_steps = 32\ngear_ratio = 64\ndrive = \"half\"\nmax_degrees = 5000\nmax_speed = "
       "36\n"
       "[vertical]\nmotor_steps = 200\nmax_speed = 36\n",
       6,
       {"[horizontal] max_degrees = 5000: must be a number from 0 to 2879.91 (degrees from zero, where the "
        "axis "
        "starts; at least 0, and within the 16-bit step count at 4096 half steps a turn)"}},
      {"a step limit past the count",
       Axes("min_steps = -40000\n"),
       5,
       {"min_steps = -40000: must be an integer from -32768 to 0"}},
      {"a lower limit above zero, where the axis starts",
       Axes("min_degrees = 10\n"),
       5,
       {"[horizontal] min_degrees = 10: must be a number from -58982.4 to 0 (degrees from zero, where the "
        "axis "
        "starts; at most 0"}},
      {"an empty name",
       Axes("name = \"\"\n"),
       5,
       {"[horizontal] name = \"\": must be text in quotes, 1 to 64 bytes"}},
      {"a name on two lines", "name = \"a\\nb\"\n" + Axes(), 1, {"name = \"a\\nb\": must be text in quotes"}},
      // Limits that contradict each other.
      {"a limit given in degrees and in steps",
       Axes("min_degrees = -45\nmax_steps = 20\nmin_steps = -25\n"),
       7,
       {"[horizontal] min_steps = -25: min_degrees is given too (line 5): give the lower limit in degrees or "
        "in "
        "steps, not both"}},
      {"limits that leave no room",
       Axes("", "min_steps = 0\nmax_steps = 0\n"),
       9,
       {"[vertical] max_steps = 0: leaves the axis no room: with min_steps (line 8) both limits come to step "
        "0"}},
      {"limits in degrees that round to the same step",
       Axes("min_degrees = -1\nmax_degrees = 1\n"),
       6,
       {"[horizontal] max_degrees = 1: leaves the axis no room: with min_degrees (line 5)"}},
      // The coil order.
      {"a line twice",
       Axes("coil_order = [0, 1, 1, 3]\n"),
       5,
       {"[horizontal] coil_order = [0, 1, 1, 3]: must list the lines 0, 1, 2 and 3 once each"}},
      {"three lines", Axes("coil_order = [0, 1, 2]\n"), 5, {"coil_order = [0, 1, 2]: must list the lines"}},
      {"a line that is not one of the four",
       Axes("", "coil_order = [0, 1, 2, 4]\n"),
       8,
       {"[vertical] coil_order = [0, 1, 2, 4]: must list"}},
      {"lines in quotes",
       Axes("coil_order = [\"0\", 1, 2, 3]\n"),
       5,
       {"coil_order = [\"0\", 1, 2, 3]: must list"}},
      {"a number for the order", Axes("coil_order = 213\n"), 5, {"coil_order = 213: must list the lines"}},
      // Left out.
      {"no motor_steps",
       "\n[horizontal]\nmax_speed = 36\n[vertical]\nmotor_steps = 200\nmax_speed = 36\n",
       2,
       {"[horizontal] has no motor_steps: add motor_steps = an integer from 4 to 100000 (full steps per "
        "motor "
        "revolution)"}},
      {"no max_speed",
       Axes().replace(Axes().rfind("max_speed = 36\n"), 15, ""),
       5,
       {"[vertical] has no max_speed: add max_speed = a number from 0.01 to 100000 (degrees per second)"}},
      {"no [vertical] table",
       Axes().substr(0, Axes().find("[vertical]")),
       0,
       {"the profile has no [vertical] table: it describes both axes"}},
      {"an empty file", "", 0, {"the profile has no [horizontal] table"}},
      {"both axes of one name",
       Axes("name = \"pan\"\n", "name = \"pan\"\n"),
       9,
       {"[vertical] name = \"pan\": both axes have this name: give each its own"}},
      // Not TOML at all.
      {"a value left out", Axes("gear_ratio =\n"), 5, {": not valid TOML: ", "(column"}},
      {"a key given twice", Axes("max_speed = 40\n"), 5, {": not valid TOML: ", "max_speed"}},
      {"an unclosed table header", Axes() + "[simulation\n", 8, {": not valid TOML: "}},
  };
  // One folder and one file name serve every case. Each case overwrites x.toml, so nothing from
  // the last case remains.
  ProfileFolder folder;
  const std::string file = folder.path("x.toml");
  for (const BadCase& c : cases) {
    // Every failure is labelled with the case's description and its full text.
    SCOPED_TRACE(std::string(c.what) + ":\n" + c.text);
    folder.write("x.toml", c.text);
    std::string error;
    EXPECT_FALSE(ReadMountProfile(file, error));
    // The prefix is "file:line: ", or "file: " when line is 0. rfind with position 0 checks that
    // the message starts with it.
    const std::string where = c.line > 0 ? file + ":" + std::to_string(c.line) + ": " : file + ": ";
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    for (const std::string& said : c.said) EXPECT_NE(error.find(said), std::string::npos) << error;
    // A message must stay on one line, even when the case text holds a newline.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// The message in full, as docs/mount-profile.md shows it.
TEST(MountProfileBad, ReadsAsTheDocumentationShows) {
  ProfileFolder folder;
  const std::string file = folder.write(
      "x.toml",
      "[horizontal]\nmotor_steps = 200\nmax_speed = 36\n\n[vertical]\nmotor_steps = 200\nmax_speed = -3\n");
  std::string error;
  EXPECT_FALSE(ReadMountProfile(file, error));
  // The range starts at 0.01, so -3, like 0, is refused.
  EXPECT_EQ(
      error,
      file + ":7: [vertical] max_speed = -3: must be a number from 0.01 to 100000 (degrees per second)");
}

}  // namespace
