// Axis commands, targets, the sequence's wait and the battery saver.
#include <gtest/gtest.h>

#include "form_fixture.h"

using ::testing::ElementsAre;

namespace {
constexpr Colour kRed = colour::kRed;
constexpr Colour kWhite = colour::kWhite;
}  // namespace

class CommandsTest : public FormTest {
 protected:
  void SetUp() override { startUp(); }
};

TEST_F(CommandsTest, HorizontalLimitRule) {
  const struct {
    const char* typed;
    const char* field;
    Colour max, min;
    double goal;
  } cases[] = {
      {"30", "25", kRed, kWhite, 25},    {"-40", "-25", kWhite, kRed, -25},
      {"25", "25", kRed, kWhite, 25},    {"+25", "25", kRed, kWhite, 25},
      {"25.0", "25", kRed, kWhite, 25},  {"-25", "-25", kWhite, kRed, -25},
      {"24", "24", kWhite, kWhite, 24},  {"-24", "-24", kWhite, kWhite, -24},
      {"abc", "abc", kWhite, kWhite, 0}, {"2.5", "2.5", kWhite, kWhite, 2.5},
      {"1e400", "25", kRed, kWhite, 25},
  };
  for (const auto& c : cases) {
    form.txt_command_h.setText(c.typed);
    form.cmd_H_Click();
    EXPECT_EQ(form.txt_command_h.Text(), c.field) << c.typed;
    EXPECT_EQ(form.LED_MAX.BackColor(), c.max) << c.typed;
    EXPECT_EQ(form.LED_MIN.BackColor(), c.min) << c.typed;
    EXPECT_EQ(form.position_command_H.kind(), DynamicValue::Kind::Double);
    EXPECT_EQ(form.position_command_H.asDouble(), c.goal) << c.typed;
    EXPECT_EQ(form.energy, 1);
  }
  EXPECT_TRUE(plays().empty());  // The axis buttons play nothing.
}

TEST_F(CommandsTest, VerticalGoalRoundsHalfToEvenAndKeepsTheText) {
  const struct {
    const char* typed;
    int goal;
  } cases[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"500", 500}, {"abc", 0}, {"-32768", -32768}};
  for (const auto& c : cases) {
    form.txt_command_v.setText(c.typed);
    form.cmd_V_Click();
    EXPECT_EQ(form.position_command_V, c.goal) << c.typed;
    EXPECT_EQ(form.txt_command_v.Text(), c.typed);
  }
  EXPECT_EQ(form.LED_MAX.BackColor(), colour::kWindowBackground);  // No lamp touched.
}

TEST_F(CommandsTest, ArrowsStepTheFieldAndRing) {
  form.txt_command_h.setText("25");
  form.Image_H_INC_Click();
  EXPECT_EQ(form.txt_command_h.Text(), "25");  // 26 is cut back to the limit.
  EXPECT_EQ(form.LED_MAX.BackColor(), kRed);
  EXPECT_EQ(form.position_command_H.asDouble(), 25);

  for (const char* typed : {"", "abc"}) {
    form.txt_command_h.setText(typed);
    form.Image_H_INC_Click();
    EXPECT_EQ(form.txt_command_h.Text(), "1") << typed;
  }
  form.txt_command_h.setText("2.5");
  form.Image_H_DEC_Click();
  EXPECT_EQ(form.txt_command_h.Text(), "1.5");

  form.Image_V_INC_Click();  // On the initial "70".
  EXPECT_EQ(form.txt_command_v.Text(), "71");
  EXPECT_EQ(form.position_command_V, 71);
  form.Image_V_DEC_Click();
  form.Image_V_DEC_Click();
  EXPECT_EQ(form.position_command_V, 69);
  EXPECT_EQ(plays(), std::vector<std::string>(7, "MMCWAVE bell.wav"));
}

TEST_F(CommandsTest, ZeroCalcDeclaresThePlaceZeroWithoutMoving) {
  form.txt_command_h.setText("10");
  form.cmd_H_Click();
  ticks(3);
  form.Image_STOP_Click();
  plays();
  const int phase = form.index_H.integer();
  form.cmd_RESET_H_Click();
  EXPECT_EQ(form.txt_command_h.Text(), "0");
  EXPECT_EQ(form.position_command_H.asDouble(), 0);
  EXPECT_EQ(form.position_actual_H.integer(), 0);
  EXPECT_EQ(form.index_H.integer(), phase);
  EXPECT_EQ(form.energy, 0);  // Zero Calc does not energize.
  form.cmd_RESET_V_Click();
  EXPECT_EQ(form.txt_command_v.Text(), "0");
  EXPECT_EQ(form.position_command_V, 0);
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 notify.wav", "MMCWAVE_2 notify.wav"));
  ticks(1);
  EXPECT_EQ(form.txt_actual_h.Text(), "0");
}

TEST_F(CommandsTest, TargetHorizontalCheck) {
  const struct {
    const char* typed;
    const char* field;
    Colour fieldColour;
    const char* command;
    double goal;
  } cases[] = {
      {"40", "25", kRed, "25", 25},       {"-30", "-25", kRed, "-25", -25},
      {"25", "25", kRed, "25", 25},  // At the limit: keeps the red of the cut before.
      {"abc", "abc", kWhite, "abc", 0},   {"2.5", "2.5", kWhite, "2.5", 2.5},
      {"-25", "-25", kWhite, "-25", -25},  // At the limit: keeps the white before.
  };
  for (const auto& c : cases) {
    form.txt_HA.setText(c.typed);
    form.cmd_A_Click();
    EXPECT_EQ(form.txt_HA.Text(), c.field) << c.typed;
    EXPECT_EQ(form.txt_HA.BackColor(), c.fieldColour) << c.typed;
    EXPECT_EQ(form.txt_command_h.Text(), c.command) << c.typed;
    EXPECT_EQ(form.position_command_H.asDouble(), c.goal) << c.typed;
    EXPECT_EQ(form.cmd_A.BackColor(), kWhite);
    EXPECT_EQ(form.launch_A.integer(), 1);
  }
  // Exactly 25 never written red before keeps the window background.
  form.txt_HD.setText("25");
  form.cmd_D_Click();
  EXPECT_EQ(form.txt_HD.BackColor(), colour::kWindowBackground);
  EXPECT_EQ(form.LED_MAX.BackColor(), kRed);

  form.txt_VC.setText("-400");
  form.cmd_C_Click();
  EXPECT_EQ(form.txt_command_v.Text(), "-400");
  EXPECT_EQ(form.position_command_V, -400);
}

TEST_F(CommandsTest, EachTargetPlaysItsCueAndTurnsGreenOnArrival) {
  form.cmd_A_Click();  // The axes already stand at A.
  EXPECT_EQ(form.cmd_A.BackColor(), kWhite);
  ticks(1);
  EXPECT_EQ(form.cmd_A.BackColor(), colour::kGreen);
  EXPECT_EQ(form.launch_A.integer(), 0);

  // A then B before A is reached: both stay white until B is reached.
  form.txt_VA.setText("3");
  form.cmd_A_Click();
  ticks(1);
  form.cmd_B_Click();
  ticks(48);  // From vertical 1 to 50 takes 49 ticks.
  EXPECT_EQ(form.cmd_A.BackColor(), kWhite);
  EXPECT_EQ(form.cmd_B.BackColor(), kWhite);
  ticks(1);
  EXPECT_EQ(form.cmd_A.BackColor(), colour::kGreen);
  EXPECT_EQ(form.cmd_B.BackColor(), colour::kGreen);

  form.cmd_C_Click();
  form.cmd_D_Click();
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE arrow_x.wav", "MMCWAVE arrow_x.wav", "MMCWAVE_2 notify.wav",
                                   "MMCWAVE bell.wav", "MMCWAVE complete.wav"));

  // A fractional horizontal target is never reached exactly.
  form.txt_HB.setText("2.5");
  form.cmd_B_Click();
  ticks(200);
  EXPECT_EQ(form.txt_actual_h.Text(), "2");
  EXPECT_EQ(form.cmd_B.BackColor(), kWhite);
}

TEST_F(CommandsTest, WaitSecondsPumpsUntilTheDurationHasPassed) {
  form.WaitSeconds(-1);
  EXPECT_EQ(clock.pumps, 0);  // The test comes before any event is processed.
  form.WaitSeconds(0);
  EXPECT_EQ(clock.pumps, 1);  // Returns as soon as the clock has moved on.
  clock.pumps = 0;
  form.WaitSeconds(0.25f);
  EXPECT_EQ(clock.pumps, 251);

  // Across midnight: the time of day falls back to 0, the wait still ends.
  clock.wall = {2005, 1, 12, 23, 59, 59, 900};
  clock.pumps = 0;
  clock.onPump = [this] { clock.wall = {2005, 1, 13, 0, 0, 0, 100}; };
  form.WaitSeconds(2);
  EXPECT_EQ(clock.pumps, 2001);
  EXPECT_FLOAT_EQ(form.current, 86399.9f);
}

TEST_F(CommandsTest, StepTickNeverRunsInsideItsOwnWait) {
  form.cmd_SEQUENCE_Click();
  int nested = 0;
  clock.onPump = [&] {
    const auto before = form.txt_actual_h.Text();
    form.position_command_H = 5.0;
    form.Timer1_Timer();  // Falls due during the wait: dropped.
    nested += form.txt_actual_h.Text() != before;
  };
  form.Timer1_Timer();  // Leg 1 waits a quarter second, then presses Target A.
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(form.sequence.integer(), 2);
  EXPECT_EQ(form.launch_A.integer(), 1);
}

TEST_F(CommandsTest, SequencePressedDuringTheWaitRestartsAtTargetB) {
  form.cmd_SEQUENCE_Click();
  form.sequence = 3;
  bool pressed = false;
  clock.onPump = [&] {
    if (!pressed) form.cmd_SEQUENCE_Click();
    pressed = true;
  };
  form.Timer1_Timer();  // Leg 3 (Target C) runs, but `sequence` was set back to 1.
  EXPECT_EQ(form.launch_C.integer(), 1);
  EXPECT_EQ(form.sequence.integer(), 2);  // The next leg is Target B.
}

TEST_F(CommandsTest, BatterySaverCountdown) {
  form.cmd_BATT_MANAGER_Click();
  EXPECT_EQ(form.txt_BATT_SAV.Text(), "OFF");  // Until the next tick.
  std::vector<std::string> shown;
  for (int tick = 0; tick < 11; ++tick) {
    form.Timer2_SECOND_Timer();
    shown.push_back(form.txt_BATT_SAV.Text());
  }
  EXPECT_THAT(shown, ElementsAre("9", "8", "7", "6", "5", "4", "3", "2", "1", "Activated", "Activated"));
  EXPECT_THAT(writes(), ElementsAre(0, 0));
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 notify.wav", "MMCWAVE_2 CHIMES.WAV"));

  form.cmd_ENERGIZE_Click();  // Back to counting from 10: the field never shows 10.
  form.Timer2_SECOND_Timer();
  EXPECT_EQ(form.txt_BATT_SAV.Text(), "9");
}
