// Bad input everywhere: every entry field with awkward texts, then every
// button and picture pressed and time run on. Nothing escapes, nothing
// freezes, and the command fields give their documented results.
#include <gtest/gtest.h>

#include "control/headless_rig.h"
#include "model/conversions.h"

namespace {

const std::string kLong(300, '7');
const std::string kLongLetters(300, 'x');
// Texts the number readers may trip on: blanks, lone signs, a comma decimal, an exponent, one that
// overflows a double, 300-character runs of digits and of letters, bytes above 127, control
// characters and whitespace.
const std::vector<std::string> kBadTexts = {
    "",
    "   ",
    "+",
    "-",
    "1,5",
    "2.5e1",
    "1e400",
    kLong,
    kLongLetters,
    "\xC3\xBC\xE2\x82\xAC",
    "\x01\x02\x7F",
    "\t\r\n",
};

// A started panel on the headless rig.
struct Panel : HeadlessRig {
  Panel() { start(); }
};

}  // namespace

TEST(BadInput, EveryFieldEveryButtonNothingEscapes) {
  Panel names;
  std::vector<std::string> fields, clickable;
  for (const ElementView& e : names.access.panel()) {
    if (e.kind == ElementView::Kind::Field) fields.push_back(e.name);
    if (e.kind == ElementView::Kind::Button || e.kind == ElementView::Kind::Picture) clickable.push_back(e.name);
  }
  for (const std::string& field : fields) {
    for (const std::string& text : kBadTexts) {
      // A new panel for each field and text, so one bad text cannot hide or cause the effect of
      // another.
      Panel panel;
      panel.type(field, text);
      try {
        for (const std::string& name : clickable) {
          panel.click(name);
          panel.time.runUntil(panel.time.now() + 100);
        }
        panel.time.runUntil(panel.time.now() + 60'000);  // Sequence and automation run out.
      } catch (const std::exception& e) {
        ADD_FAILURE() << field << " = \"" << text << "\": " << e.what();
      }
      // Each click gets 100 ms and the run-out 60 s; a clock past 120 s means some wait stretched
      // time beyond those slices.
      EXPECT_LT(panel.time.now(), 120'000) << field << " = \"" << text << "\": a wait ran on";
    }
  }
}

TEST(BadInput, CommandFieldsGiveTheDocumentedResults) {
  const struct {
    std::string text;
    double horizontalGoal;
    std::string horizontalField;
    std::optional<int> verticalGoal;  // Empty: refused.
  } cases[] = {
      {"", 0, "", 0},
      {"   ", 0, "   ", 0},
      {"+", 0, "+", 0},
      {"-", 0, "-", 0},
      {"1,5", 1, "1,5", 1},
      {"2.5e1", 25, "25", 25},
      {"1e400", 25, "25", std::nullopt},
      {kLong, 25, "25", std::nullopt},
      {kLongLetters, 0, kLongLetters, 0},
      {"\xC3\xBC", 0, "\xC3\xBC", 0},
      {"\x01", 0, "\x01", 0},
  };
  for (const auto& c : cases) {
    Panel panel;
    panel.type("txt_command_h", c.text);
    panel.click("cmd_H");
    EXPECT_EQ(ReadNumber(panel.state("position_command_H")), c.horizontalGoal) << '"' << c.text << '"';
    EXPECT_EQ(panel.text("txt_command_h"), c.horizontalField);

    // Sets 9 first, so a refused text shows as the 9 kept in the goal, distinct from the 0 that
    // unreadable texts give.
    panel.type("txt_command_v", "9");
    panel.click("cmd_V");
    panel.type("txt_command_v", c.text);
    panel.click("cmd_V");
    EXPECT_EQ(panel.state("position_command_V"), std::to_string(c.verticalGoal.value_or(9)))
        << '"' << c.text << '"';
    // Light gray when the text is taken, red when it is refused: "1e400" and the 300 sevens read
    // as numbers too large for a 16-bit count.
    EXPECT_EQ(panel.back("txt_command_v"), c.verticalGoal ? colour::kLightGray : colour::kRed);
  }
}
