// Port output, coil patterns, the step tick, power and start-up.
#include "tests/support/rig_fixture.h"

using ::testing::ElementsAre;

namespace {
// Unlit lamps: lamps 0 to 3 show white and lamps 4 to 7 the window background, as the rows below
// expect.
constexpr Colour kBack = colour::kWindowBackground;
constexpr Colour kGreen = colour::kGreen;
constexpr Colour kWhite = colour::kWhite;
}  // namespace

// Start-up made write 1, so the stop click's first write is the one that fails. The expected
// message names port 888 and value 0, and the call list holds just that one-byte write and the
// Close after it.
TEST_F(RigTest, AFailedWriteClosesThePortAndRaises999NamingPortAndValue) {
  startUp();
  rig.simulated.failWriteNumber(2);  // Start-up wrote the first.
  try {
    rig.click("Image_STOP");
    FAIL() << "a failed write must raise error 999";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 999);
    EXPECT_EQ(e.message(), "Error calling vbOut\r\nPort is  888\r\nValue is  0");
  }
  const auto calls = rig.port.takeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].address, 888);
  EXPECT_EQ(calls[0].width, 1);
  EXPECT_EQ(calls[1].function, PortCall::Function::Close);
}

TEST_F(RigTest, EachPhaseLightsOneCoilPerMotorAndKeepsTheOtherHalf) {
  startUp();
  // Both axes one step further each row: the phase walks 1, 2, 3, 0, and each
  // write keeps the other motor's nibble.
  const struct {
    // horizontalByte is the tick's first write: the horizontal coil with the vertical half as it
    // was. bothBytes is the second write, after the vertical coil moved too. Horizontal coils are
    // 1, 2, 4, 8 in the low nibble; vertical coils are 16 to 128 in the high one.
    int steps, horizontalByte, bothBytes;
    std::vector<Colour> lamps;
  } rows[] = {
      {1, 4, 64 | 4, {kWhite, kWhite, kGreen, kWhite, kBack, kBack, kGreen, kBack}},
      {2, 64 | 2, 32 | 2, {kWhite, kGreen, kWhite, kWhite, kBack, kGreen, kBack, kBack}},
      {3, 32 | 8, 128 | 8, {kWhite, kWhite, kWhite, kGreen, kBack, kBack, kBack, kGreen}},
      {4, 128 | 1, 16 | 1, {kGreen, kWhite, kWhite, kWhite, kGreen, kBack, kBack, kBack}},
  };
  // Row 1 traced: one step puts both axes at phase 1. Horizontal lights 4 while the vertical half
  // is still empty from start-up's zero, giving 4; then vertical lights 64, giving 68. Lamps 2 and
  // 6 turn green, as lamp i shows bit i of the byte.
  for (const auto& row : rows) {
    enter("txt_command_h", std::to_string(row.steps), "cmd_H");
    enter("txt_command_v", std::to_string(row.steps), "cmd_V");
    ticks(1);
    EXPECT_THAT(writes(), ElementsAre(row.horizontalByte, row.bothBytes)) << row.steps;
    EXPECT_EQ(lamps(), row.lamps) << row.steps;
    EXPECT_EQ(rig.state("portD"), std::to_string(row.bothBytes));
  }
}

// Image_STOP de-energizes and writes its zero, which writes() then discards, so the later check
// sees only what the ticks wrote.
TEST_F(RigTest, DeEnergizedTicksCountButWriteNothing) {
  startUp();
  enter("txt_command_v", "3", "cmd_V");
  rig.click("Image_STOP");
  writes();
  const auto dark = lamps();
  ticks(3);
  EXPECT_EQ(rig.text("txt_actual_v"), "3");
  // The count and phase still advance with each tick while de-energized; only the port and the
  // lamps stay as they were.
  EXPECT_EQ(rig.state("index_V"), "3");
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(lamps(), dark);
}

TEST_F(RigTest, StepTickFollowsWholeAndFractionalCommands) {
  startUp();
  // Each command starts where the one before left the axis.
  const struct {
    const char* command;
    std::vector<const char*> shown;
  } cases[] = {
      {"5", {"1", "2", "3", "4", "5", "5"}},
      {"2.5", {"4", "3", "2", "2"}},
      {"-2.5", {"1", "0", "-1", "-2", "-3", "-3"}},
      {"0.5", {"-2", "-1", "0", "0"}},
  };
  // A whole goal is reached and then held. A fractional goal ends on the whole step below it: 2.5
  // from 5 shows 4, 3, 2 and stays at 2, and 0.5 from -3 stops at 0.
  for (const auto& c : cases) {
    enter("txt_command_h", c.command, "cmd_H");
    for (const char* expected : c.shown) {
      ticks(1);
      EXPECT_EQ(rig.text("txt_actual_h"), expected) << "towards " << c.command;
    }
  }
  EXPECT_EQ(rig.text("txt_interval"), "50");
}

TEST_F(RigTest, PhaseFollowsThePositionAcrossZeroAndZeroCalcKeepsIt) {
  startUp();
  enter("txt_command_h", "2", "cmd_H");
  enter("txt_command_v", "2", "cmd_V");
  ticks(2);
  rig.click("cmd_RESET_H");  // Step 0 now, at phase 2.
  rig.click("cmd_RESET_V");
  EXPECT_EQ(rig.state("index_H"), "2");
  EXPECT_EQ(rig.state("position_actual_H"), "0");
  enter("txt_command_h", "-4", "cmd_H");
  enter("txt_command_v", "-4", "cmd_V");
  std::vector<std::string> horizontal, vertical;
  // Going down from phase 2, the phase counts back modulo 4 (2 to 1, 0, 3, 2) for both axes, so it
  // follows on from the kept phase rather than from the new zero.
  for (int i = 0; i < 4; ++i) {
    ticks(1);
    horizontal.push_back(rig.state("index_H"));
    vertical.push_back(rig.state("index_V"));
  }
  EXPECT_THAT(horizontal, ElementsAre("1", "0", "3", "2"));
  EXPECT_THAT(vertical, ElementsAre("1", "0", "3", "2"));

  // A fractional goal: up and back within the tick leaves the phase alone.
  enter("txt_command_h", "-3.5", "cmd_H");
  ticks(1);
  EXPECT_EQ(rig.text("txt_actual_h"), "-4");
  EXPECT_EQ(rig.state("index_H"), "2");
}

TEST_F(RigTest, FirstEnergizedTickAndTicksAtRest) {
  startUp();
  enter("txt_command_h", "1", "cmd_H");
  ticks(1);  // Horizontal phase 1, vertical phase 0.
  // 4 is horizontal phase 1 with an empty vertical half; 20 adds 16, vertical phase 0, in the
  // second write.
  EXPECT_THAT(writes(), ElementsAre(4, 20));
  EXPECT_EQ(lamps(), (std::vector<Colour>{kWhite, kWhite, kGreen, kWhite, kGreen, kBack, kBack, kBack}));
  ticks(2);  // At rest: the same byte twice a tick.
  EXPECT_THAT(writes(), ElementsAre(20, 20, 20, 20));
}

TEST_F(RigTest, StartUpWritesZeroOnceAndPlaysTwoCues) {
  EXPECT_EQ(rig.access.state("position_command_H")->kind, "empty");
  rig.start();
  std::vector<PortCall::Function> functions;
  for (const PortCall& call : rig.port.calls()) functions.push_back(call.function);
  // Start-up closes the port before opening it, then writes one zero to address 888.
  EXPECT_THAT(functions,
              ElementsAre(PortCall::Function::Close, PortCall::Function::Open, PortCall::Function::Write));
  EXPECT_EQ(rig.port.calls()[2].value, 0);
  EXPECT_EQ(rig.port.calls()[2].address, 888);
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 CHIMES.WAV", "MMCWAVE engine starting.wav"));
  EXPECT_EQ(rig.text("cmd_POWER_IND"), "Power OFF");
  EXPECT_EQ(rig.back("cmd_POWER_IND"), colour::kRed);
  EXPECT_EQ(rig.text("txt_BATT_SAV"), "OFF");
  EXPECT_EQ(rig.back("txt_BATT_SAV"), colour::kRed);
  EXPECT_EQ(rig.text("cmd_BATT_MANAGER"), "Batt Saver OFF/ON");
  EXPECT_EQ(rig.text("txt_actual_h"), "0");
  const struct {
    const char* name;
    const char* kind;
    const char* value;
  } state[] = {{"outport", "int", "888"},          {"h_max_range", "int", "25"},
               {"h_min_range", "int", "-25"},      {"position_command_H", "empty", ""},
               {"position_command_V", "int", "0"}, {"batt_saver_count", "int", "10"},
               {"launch_A", "empty", ""},          {"launch_D", "int", "0"}};
  // Only some variables start typed: the horizontal goal and launch_A stay empty while their
  // neighbours start as int.
  for (const auto& s : state) {
    const auto read = rig.access.state(s.name);
    ASSERT_TRUE(read) << s.name;
    EXPECT_EQ(read->kind, s.kind) << s.name;
    EXPECT_EQ(read->value, s.value) << s.name;
  }
  EXPECT_EQ(rig.text("txt_DATE"), "Text3");  // Until the first status tick.

  rig.port.takeCalls();
  ticks(1);  // No command given: nothing moves, nothing written.
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(rig.text("txt_actual_h"), "0");

  // Closing while energized writes nothing.
  rig.click("cmd_ENERGIZE");
  ticks(1);
  writes();
  rig.access.close();
  // The call list then holds only Close, and the rig counts one close.
  ASSERT_EQ(rig.port.calls().size(), 1u);
  EXPECT_EQ(rig.port.calls()[0].function, PortCall::Function::Close);
  EXPECT_EQ(rig.closes, 1);
}

TEST_F(RigTest, StartUpWithoutPortAccessClosesAndRaises999) {
  rig.simulated.failInitialize();
  try {
    rig.start();
    FAIL() << "start-up must fail";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 999);
    EXPECT_EQ(e.message(), "Cannot initialize IO library; Please close VB & Come back twice");
  }
  int closes = 0, writesSeen = 0;
  for (const PortCall& call : rig.port.calls()) {
    closes += call.function == PortCall::Function::Close;
    writesSeen += call.function == PortCall::Function::Write;
  }
  // Two closes and no write: start-up fails before any port write, and outport is left at 0 rather
  // than 888.
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(writesSeen, 0);
  EXPECT_EQ(rig.closes, 1);
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(rig.state("outport"), "0");
}

TEST_F(RigTest, StartUpWriteFailureStopsBeforeTheRest) {
  rig.simulated.failWriteNumber(1);
  EXPECT_THROW(rig.start(), ProgramError);
  // Start-up stops at the failed write: the texts keep their design values and no cue plays, but
  // the power indicator set earlier stays, and the port ends closed.
  EXPECT_EQ(rig.text("txt_BATT_SAV"), "Activated");  // Design text kept.
  EXPECT_EQ(rig.text("cmd_BATT_MANAGER"), "Batt Saver ON/OFF");
  EXPECT_EQ(rig.text("txt_actual_h"), "");
  EXPECT_TRUE(plays().empty());                       // Neither the chimes nor the start-up sound.
  EXPECT_EQ(rig.text("cmd_POWER_IND"), "Power OFF");  // Steps before the write took effect.
  EXPECT_FALSE(rig.simulated.isOpen());
}

TEST_F(RigTest, PowerStepsRepeatWhateverTheState) {
  startUp();
  rig.click("cmd_BATT_MANAGER");
  // Three status ticks move the battery count away from 10, so the 10 after energizing shows the
  // reset.
  statusTicks(3);
  rig.click("cmd_ENERGIZE");
  rig.click("cmd_ENERGIZE");
  EXPECT_EQ(rig.state("energy"), "1");
  EXPECT_EQ(rig.state("batt_saver_count"), "10");
  EXPECT_EQ(rig.text("cmd_POWER_IND"), "POWER ON");
  EXPECT_TRUE(writes().empty());  // Energize writes nothing itself.
  plays();

  // Stop is pressed twice during an automatic run: each press writes 0 and plays the chimes, and
  // together they clear sequence_active and leave cycle at 4.
  enter("txt_CYCLE", "4", "cmd_AUTO");
  rig.click("Image_STOP");
  rig.click("Image_STOP");
  EXPECT_THAT(writes(), ElementsAre(0, 0));
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 CHIMES.WAV", "MMCWAVE_2 CHIMES.WAV"));
  EXPECT_EQ(rig.state("sequence_active"), "0");
  EXPECT_EQ(rig.state("cycle"), "4");
}

TEST_F(RigTest, ClicksAndTypingByNameReachOnlyWhatTheyMayReach) {
  startUp();
  PanelAccess& access = rig.access;
  EXPECT_EQ(access.click("cmd_ENERGIZE"), CommandStatus::Done);
  EXPECT_EQ(rig.state("energy"), "1");
  EXPECT_EQ(access.click("cmd_POWER_IND"), CommandStatus::Done);  // A button that does nothing.
  // Fields and D0 cannot be clicked; an unknown name is reported, not ignored.
  EXPECT_EQ(access.click("txt_HA"), CommandStatus::NotClickable);
  EXPECT_EQ(access.click("D0"), CommandStatus::NotClickable);
  EXPECT_EQ(access.click("cmd_X"), CommandStatus::UnknownElement);
  EXPECT_EQ(access.type("cmd_A", "1"), CommandStatus::NotTypable);
  EXPECT_EQ(access.type("nothing", "1"), CommandStatus::UnknownElement);
  EXPECT_EQ(access.type("txt_HA", "17"), CommandStatus::Done);
  EXPECT_EQ(rig.text("txt_HA"), "17");
  EXPECT_FALSE(access.state("Energy"));  // Names are case-sensitive.
  EXPECT_EQ(access.panel().size(), 52u);
  EXPECT_EQ(access.stateNames().size(), 24u);
}

TEST_F(RigTest, TheChangeStreamCarriesElementsPortWritesCuesArrivalsAndTheFatalError) {
  std::vector<std::string> seen;
  // Subscribed before start-up, so the start-up write and cues appear in the stream too.
  const int subscription = rig.access.subscribe([&](const PanelChange& change) {
    switch (change.kind) {
      case PanelChange::Kind::Element:
        if (change.element.name == "txt_actual_v") seen.push_back("actual_v " + change.element.text);
        break;
      case PanelChange::Kind::PortWrite: seen.push_back("port " + std::to_string(change.lines)); break;
      case PanelChange::Kind::Cue: seen.push_back("cue " + change.player + " " + change.file); break;
      case PanelChange::Kind::Fatal: seen.push_back("fatal " + std::to_string(change.errorNumber)); break;
      case PanelChange::Kind::Moved: seen.push_back("moved " + change.moved.axis); break;
      case PanelChange::Kind::JogEnded: seen.push_back("jog ended " + change.jogEnded.reason); break;
    }
  });
  startUp();
  enter("txt_command_v", "1", "cmd_V");
  // Writes 2 and 3 are the tick's 1 and 65 (horizontal phase 0, 1, then vertical phase 1 adds 64),
  // so the fourth, from Image_STOP, fails and shows as fatal 999.
  rig.simulated.failWriteNumber(4);  // Start-up wrote one; the tick writes two.
  ticks(1);
  EXPECT_THROW(rig.click("Image_STOP"), ProgramError);
  EXPECT_THAT(
      seen, ElementsAre("port 0", "cue MMCWAVE_2 CHIMES.WAV", "actual_v 0", "cue MMCWAVE engine starting.wav",
                        "port 1", "actual_v 1", "port 65", "moved vertical", "fatal 999"));
  rig.access.unsubscribe(subscription);
  seen.clear();
  // After unsubscribing, even a typed change to a watched field no longer reaches the callback.
  rig.access.type("txt_actual_v", "5");
  EXPECT_TRUE(seen.empty());
}
