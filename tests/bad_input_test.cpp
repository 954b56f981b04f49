// Bad input everywhere: every entry field with awkward texts, then every
// button and picture pressed and time run on. Nothing escapes, nothing
// freezes, and the command fields give their documented results.
#include <gtest/gtest.h>

#include "tests/support/headless_panel.h"

namespace {

const std::string kLong(300, '7');
const std::string kLongLetters(300, 'x');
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

using Panel = HeadlessPanel;

}  // namespace

TEST(BadInput, EveryFieldEveryButtonNothingEscapes) {
  Panel names;
  std::vector<std::string> fields, clickable;
  for (Element* e : names.form.elements()) {
    if (e->kind() == ElementKind::EntryField) fields.push_back(e->name());
    if (e->kind() == ElementKind::Button || e->kind() == ElementKind::PictureButton)
      clickable.push_back(e->name());
  }
  for (const std::string& field : fields) {
    for (const std::string& text : kBadTexts) {
      Panel panel;
      panel.form.find(field)->setText(text);
      try {
        for (const std::string& name : clickable) {
          panel.form.click(*panel.form.find(name));
          panel.time.runUntil(panel.time.now() + 100);
        }
        panel.time.runUntil(panel.time.now() + 60'000);  // Sequence and automation run out.
      } catch (const std::exception& e) {
        ADD_FAILURE() << field << " = \"" << text << "\": " << e.what();
      }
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
    Form1& form = panel.form;
    form.txt_command_h.setText(c.text);
    form.cmd_H_Click();
    EXPECT_EQ(form.position_command_H.asDouble(), c.horizontalGoal) << '"' << c.text << '"';
    EXPECT_EQ(form.txt_command_h.Text(), c.horizontalField);

    form.position_command_V = 9;
    form.txt_command_v.setText(c.text);
    form.cmd_V_Click();
    EXPECT_EQ(form.position_command_V, c.verticalGoal.value_or(9)) << '"' << c.text << '"';
    EXPECT_EQ(form.txt_command_v.BackColor(), c.verticalGoal ? colour::kLightGray : colour::kRed);
  }
}
