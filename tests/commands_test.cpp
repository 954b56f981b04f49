// Axis commands, targets, the sequence and its wait, and the battery saver.
#include "control/sequence.h"
#include "tests/support/rig_fixture.h"

using ::testing::ElementsAre;

namespace {
constexpr Colour kRed = colour::kRed;
constexpr Colour kWhite = colour::kWhite;
}  // namespace

class CommandsTest : public RigTest {
 protected:
  void SetUp() override { startUp(); }
};

TEST_F(CommandsTest, HorizontalLimitRule) {
  const struct {
    const char* typed;
    const char* field;
    Colour max, min;
    const char* goal;
  } cases[] = {
      {"30", "25", kRed, kWhite, "25"},    {"-40", "-25", kWhite, kRed, "-25"},
      {"25", "25", kRed, kWhite, "25"},    {"+25", "25", kRed, kWhite, "25"},
      {"25.0", "25", kRed, kWhite, "25"},  {"-25", "-25", kWhite, kRed, "-25"},
      {"24", "24", kWhite, kWhite, "24"},  {"-24", "-24", kWhite, kWhite, "-24"},
      {"abc", "abc", kWhite, kWhite, "0"}, {"2.5", "2.5", kWhite, kWhite, "2.5"},
      {"1e400", "25", kRed, kWhite, "25"},
  };
  for (const auto& c : cases) {
    enter("txt_command_h", c.typed, "cmd_H");
    EXPECT_EQ(rig.text("txt_command_h"), c.field) << c.typed;
    EXPECT_EQ(rig.back("LED_MAX"), c.max) << c.typed;
    EXPECT_EQ(rig.back("LED_MIN"), c.min) << c.typed;
    EXPECT_EQ(rig.access.state("position_command_H")->kind, "double");
    EXPECT_EQ(rig.state("position_command_H"), c.goal) << c.typed;
    EXPECT_EQ(rig.state("energy"), "1");
  }
  EXPECT_TRUE(plays().empty());  // The axis buttons play nothing.
}

TEST_F(CommandsTest, VerticalGoalRoundsHalfToEvenAndKeepsTheText) {
  const struct {
    const char* typed;
    const char* goal;
  } cases[] = {{"2.5", "2"}, {"3.5", "4"}, {"-2.5", "-2"}, {"500", "500"}, {"abc", "0"}, {"-32768", "-32768"}};
  for (const auto& c : cases) {
    enter("txt_command_v", c.typed, "cmd_V");
    EXPECT_EQ(rig.access.state("position_command_V")->kind, "int");
    EXPECT_EQ(rig.state("position_command_V"), c.goal) << c.typed;
    EXPECT_EQ(rig.text("txt_command_v"), c.typed);
  }
  EXPECT_EQ(rig.back("LED_MAX"), colour::kWindowBackground);  // No lamp touched.
}

TEST_F(CommandsTest, ArrowsStepTheFieldAndRing) {
  rig.type("txt_command_h", "25");
  rig.click("Image_H_INC");
  EXPECT_EQ(rig.text("txt_command_h"), "25");  // 26 is cut back to the limit.
  EXPECT_EQ(rig.back("LED_MAX"), kRed);
  EXPECT_EQ(rig.state("position_command_H"), "25");

  for (const char* typed : {"", "abc"}) {
    rig.type("txt_command_h", typed);
    rig.click("Image_H_INC");
    EXPECT_EQ(rig.text("txt_command_h"), "1") << typed;
  }
  rig.type("txt_command_h", "2.5");
  rig.click("Image_H_DEC");
  EXPECT_EQ(rig.text("txt_command_h"), "1.5");

  rig.click("Image_V_INC");  // On the initial "70".
  EXPECT_EQ(rig.text("txt_command_v"), "71");
  EXPECT_EQ(rig.state("position_command_V"), "71");
  rig.click("Image_V_DEC");
  rig.click("Image_V_DEC");
  EXPECT_EQ(rig.state("position_command_V"), "69");
  EXPECT_EQ(plays(), std::vector<std::string>(7, "MMCWAVE bell.wav"));

  // At the edge of a 16-bit count the arrow is refused: nothing moves or rings.
  enter("txt_command_v", "32767", "cmd_V");
  rig.click("Image_V_INC");
  EXPECT_EQ(rig.text("txt_command_v"), "32767");
  EXPECT_EQ(rig.back("txt_command_v"), kRed);
  EXPECT_EQ(rig.state("position_command_V"), "32767");
  EXPECT_TRUE(plays().empty());
}

TEST_F(CommandsTest, ZeroCalcDeclaresThePlaceZeroWithoutMoving) {
  enter("txt_command_h", "10", "cmd_H");
  ticks(3);
  rig.click("Image_STOP");
  plays();
  const std::string phase = rig.state("index_H");
  rig.click("cmd_RESET_H");
  EXPECT_EQ(rig.text("txt_command_h"), "0");
  EXPECT_EQ(rig.state("position_command_H"), "0");
  EXPECT_EQ(rig.state("position_actual_H"), "0");
  EXPECT_EQ(rig.state("index_H"), phase);
  EXPECT_EQ(rig.state("energy"), "0");  // Zero Calc does not energize.
  rig.click("cmd_RESET_V");
  EXPECT_EQ(rig.text("txt_command_v"), "0");
  EXPECT_EQ(rig.state("position_command_V"), "0");
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 notify.wav", "MMCWAVE_2 notify.wav"));
  ticks(1);
  EXPECT_EQ(rig.text("txt_actual_h"), "0");
}

TEST_F(CommandsTest, TargetHorizontalCheck) {
  const struct {
    const char* typed;
    const char* field;
    Colour fieldColour;
    const char* command;
    const char* goal;
  } cases[] = {
      {"40", "25", kRed, "25", "25"},       {"-30", "-25", kRed, "-25", "-25"},
      {"25", "25", kRed, "25", "25"},  // At the limit: keeps the red of the cut before.
      {"abc", "abc", kWhite, "abc", "0"},   {"2.5", "2.5", kWhite, "2.5", "2.5"},
      {"-25", "-25", kWhite, "-25", "-25"},  // At the limit: keeps the white before.
  };
  for (const auto& c : cases) {
    enter("txt_HA", c.typed, "cmd_A");
    EXPECT_EQ(rig.text("txt_HA"), c.field) << c.typed;
    EXPECT_EQ(rig.back("txt_HA"), c.fieldColour) << c.typed;
    EXPECT_EQ(rig.text("txt_command_h"), c.command) << c.typed;
    EXPECT_EQ(rig.state("position_command_H"), c.goal) << c.typed;
    EXPECT_EQ(rig.back("cmd_A"), kWhite);
    EXPECT_EQ(rig.state("launch_A"), "1");
  }
  // Exactly 25 never written red before keeps the window background.
  enter("txt_HD", "25", "cmd_D");
  EXPECT_EQ(rig.back("txt_HD"), colour::kWindowBackground);
  EXPECT_EQ(rig.back("LED_MAX"), kRed);

  enter("txt_VC", "-400", "cmd_C");
  EXPECT_EQ(rig.text("txt_command_v"), "-400");
  EXPECT_EQ(rig.state("position_command_V"), "-400");
}

TEST_F(CommandsTest, EachTargetPlaysItsCueAndTurnsGreenOnArrival) {
  rig.click("cmd_A");  // The axes already stand at A.
  EXPECT_EQ(rig.back("cmd_A"), kWhite);
  ticks(1);
  EXPECT_EQ(rig.back("cmd_A"), colour::kGreen);
  EXPECT_EQ(rig.state("launch_A"), "0");

  // A then B before A is reached: both stay white until B is reached.
  enter("txt_VA", "3", "cmd_A");
  ticks(1);
  rig.click("cmd_B");
  ticks(48);  // From vertical 1 to 50 takes 49 ticks.
  EXPECT_EQ(rig.back("cmd_A"), kWhite);
  EXPECT_EQ(rig.back("cmd_B"), kWhite);
  ticks(1);
  EXPECT_EQ(rig.back("cmd_A"), colour::kGreen);
  EXPECT_EQ(rig.back("cmd_B"), colour::kGreen);

  rig.click("cmd_C");
  rig.click("cmd_D");
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE arrow_x.wav", "MMCWAVE arrow_x.wav", "MMCWAVE_2 notify.wav",
                                   "MMCWAVE bell.wav", "MMCWAVE complete.wav"));

  // A fractional horizontal target is never reached exactly.
  enter("txt_HB", "2.5", "cmd_B");
  ticks(200);
  EXPECT_EQ(rig.text("txt_actual_h"), "2");
  EXPECT_EQ(rig.back("cmd_B"), kWhite);
}

// The wait alone, on a hand-driven clock: each pump is one millisecond.
class HandClock : public Clock, public EventPump {
 public:
  LocalDateTime wall{2005, 1, 12, 12, 0, 0, 0};
  std::chrono::microseconds elapsed{0};
  int pumps = 0;
  std::function<void()> onPump;  // An event that runs inside the wait.

  LocalDateTime localNow() const override { return wall; }
  std::chrono::microseconds sinceStart() const override { return elapsed; }
  void processPendingEvents(std::chrono::microseconds) override {
    ++pumps;
    elapsed += std::chrono::milliseconds(1);
    if (onPump) onPump();
  }
};

TEST(SequenceWait, PumpsUntilTheDurationHasPassedAcrossMidnightToo) {
  PanelModel panel;
  HandClock clock;
  Sequence sequence(panel, clock, clock);
  sequence.wait(-1);
  EXPECT_EQ(clock.pumps, 0);  // The test comes before any event is processed.
  sequence.wait(0);
  EXPECT_EQ(clock.pumps, 1);  // Returns as soon as the clock has moved on.
  clock.pumps = 0;
  sequence.wait(0.25f);
  EXPECT_EQ(clock.pumps, 251);

  // Across midnight: the time of day falls back to 0, the wait still ends.
  clock.wall = {2005, 1, 12, 23, 59, 59, 900};
  clock.pumps = 0;
  clock.onPump = [&clock] { clock.wall = {2005, 1, 13, 0, 0, 0, 100}; };
  sequence.wait(2);
  EXPECT_EQ(clock.pumps, 2001);
  EXPECT_FLOAT_EQ(sequence.waitStart(), 86399.9f);
}

TEST_F(CommandsTest, StepTickNeverRunsInsideItsOwnWait) {
  rig.click("cmd_SEQUENCE");
  int nested = 0;
  for (int ms = 1; ms < 250; ms += 50) {
    rig.time.schedule(rig.time.now() + ms, [&] {
      const std::string before = rig.text("txt_actual_v");
      enter("txt_command_v", "5", "cmd_V");
      rig.access.stepTick();  // Falls due during the wait: dropped.
      nested += rig.text("txt_actual_v") != before;
    });
  }
  ticks(1);  // Leg 1 waits a quarter second, then presses Target A.
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(rig.state("sequence"), "2");
  EXPECT_EQ(rig.state("launch_A"), "1");
}

TEST_F(CommandsTest, SequencePressedDuringTheWaitRestartsAtTargetB) {
  rig.click("cmd_SEQUENCE");
  // Run the legs until the axes are one step from B: the tick that arrives
  // there runs leg 3 (Target C) with its quarter-second wait.
  for (int tick = 0; tick < 200 && rig.text("txt_actual_v") != "49"; ++tick) ticks(1);
  ASSERT_EQ(rig.state("sequence"), "3");
  rig.time.schedule(rig.time.now() + 10, [this] { rig.click("cmd_SEQUENCE"); });
  ticks(1);  // Leg 3 runs, but the sequence was set back to leg 1 during its wait.
  EXPECT_EQ(rig.state("launch_C"), "1");
  EXPECT_EQ(rig.state("sequence"), "2");  // The next leg is Target B.
}

TEST_F(CommandsTest, BatterySaverCountdown) {
  rig.click("cmd_BATT_MANAGER");
  EXPECT_EQ(rig.text("txt_BATT_SAV"), "OFF");  // Until the next tick.
  std::vector<std::string> shown;
  for (int tick = 0; tick < 11; ++tick) {
    statusTicks(1);
    shown.push_back(rig.text("txt_BATT_SAV"));
  }
  EXPECT_THAT(shown, ElementsAre("9", "8", "7", "6", "5", "4", "3", "2", "1", "Activated", "Activated"));
  EXPECT_THAT(writes(), ElementsAre(0, 0));
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 notify.wav", "MMCWAVE_2 CHIMES.WAV"));

  rig.click("cmd_ENERGIZE");  // Back to counting from 10: the field never shows 10.
  statusTicks(1);
  EXPECT_EQ(rig.text("txt_BATT_SAV"), "9");
}
