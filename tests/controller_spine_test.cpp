// Port output, coil patterns, the step tick, power and start-up.
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "io/include_dll.h"

using ::testing::ElementsAre;

namespace {
constexpr Colour kBack = colour::kWindowBackground;
constexpr Colour kGreen = colour::kGreen;
constexpr Colour kWhite = colour::kWhite;

std::vector<Colour> lampColours(Form1& f) {
  return {f.D0.BackColor(), f.D1.BackColor(), f.D2.BackColor(), f.D3.BackColor(),
          f.D4.BackColor(), f.D5.BackColor(), f.D6.BackColor(), f.D7.BackColor()};
}
}  // namespace

TEST_F(FormTest, VbOutWritesOnceOrFailsWithError999) {
  port.InitializeWinIo();
  port.takeCalls();
  Include_dll::vbOut(port, 888, 5);
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].address, 888);
  EXPECT_EQ(port.calls()[0].value, 5);
  EXPECT_EQ(port.calls()[0].width, 1);

  simulated.failWriteNumber(2);
  port.takeCalls();
  try {
    Include_dll::vbOut(port, 888, 5);
    FAIL() << "a failed write must raise error 999";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 999);
    EXPECT_EQ(e.message(), "Error calling vbOut\r\nPort is  888\r\nValue is  5");
  }
  ASSERT_EQ(port.calls().size(), 2u);
  EXPECT_EQ(port.calls()[1].function, PortCall::Function::ShutdownWinIo);
  EXPECT_EQ(Include_dll::SignedNumberText(-5), "-5");
}

TEST_F(FormTest, CoilTablesComposeTheirHalfAndLightOneLamp) {
  startUp();
  form.energy = 1;
  const struct {
    int index, horizontalByte, verticalByte;
    std::vector<Colour> lamps;
  } rows[] = {
      {0, 1, 16 | 1, {kGreen, kWhite, kWhite, kWhite, kGreen, kBack, kBack, kBack}},
      {1, 4, 64 | 4, {kWhite, kWhite, kGreen, kWhite, kBack, kBack, kGreen, kBack}},
      {2, 2, 32 | 2, {kWhite, kGreen, kWhite, kWhite, kBack, kGreen, kBack, kBack}},
      {3, 8, 128 | 8, {kWhite, kWhite, kWhite, kGreen, kBack, kBack, kBack, kGreen}},
  };
  for (const auto& row : rows) {
    form.portD = 0;
    form.index_H = row.index;
    form.index_V = static_cast<std::int16_t>(row.index);
    form.PulseCoilsH();
    form.PulseCoilsV();
    EXPECT_THAT(writes(), ElementsAre(row.horizontalByte, row.verticalByte)) << row.index;
    EXPECT_EQ(lampColours(form), row.lamps) << row.index;
  }

  // Each operation keeps the other half: 17 with horizontal phase 2 becomes 18.
  form.portD = 17;
  form.index_H = 2;
  form.PulseCoilsH();
  EXPECT_THAT(writes(), ElementsAre(18));

  // A phase outside 0..3 changes nothing but still writes the byte.
  form.index_V = 7;
  form.PulseCoilsV();
  EXPECT_THAT(writes(), ElementsAre(18));

  // De-energized: the byte and lamps change, nothing is written.
  form.energy = 0;
  form.index_H = 0;
  form.PulseCoilsH();
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(form.portD.integer(), 17);

  form.DarkenBitLamps();
  EXPECT_EQ(lampColours(form), std::vector<Colour>(8, kBack));
}

TEST_F(FormTest, StepTickFollowsWholeAndFractionalCommands) {
  startUp();
  const struct {
    double start, command;
    std::vector<const char*> shown;
  } cases[] = {
      {0, 5, {"1", "2", "3", "4", "5", "5"}},
      {0, 2.5, {"1", "2", "2", "2"}},
      {5, 2.5, {"4", "3", "2", "2"}},
      {0, -2.5, {"-1", "-2", "-3", "-3"}},
  };
  for (const auto& c : cases) {
    form.position_actual_H = static_cast<int>(c.start);
    form.position_command_H = c.command;
    for (const char* expected : c.shown) {
      form.Timer1_Timer();
      EXPECT_EQ(form.txt_actual_h.Text(), expected) << c.start << " -> " << c.command;
    }
  }
  EXPECT_EQ(form.txt_interval.Text(), "50");
}

TEST_F(FormTest, PhaseFollowsThePositionAcrossZero) {
  startUp();
  form.index_H = 2;
  form.position_actual_H = 0;
  form.position_command_H = -4.0;
  form.index_V = 2;
  form.position_command_V = -4;
  std::vector<int> horizontal, vertical;
  for (int i = 0; i < 4; ++i) {
    form.Timer1_Timer();
    horizontal.push_back(form.index_H.integer());
    vertical.push_back(form.index_V);
  }
  EXPECT_THAT(horizontal, ElementsAre(1, 0, 3, 2));
  EXPECT_THAT(vertical, ElementsAre(1, 0, 3, 2));

  // A fractional goal: up and back within the tick leaves the phase alone.
  form.position_actual_H = 2;
  form.position_command_H = 2.5;
  const int phase = form.index_H.integer();
  form.Timer1_Timer();
  EXPECT_EQ(form.index_H.integer(), phase);
}

TEST_F(FormTest, DeEnergizedTicksCountButWriteNothing) {
  startUp();
  form.position_command_V = 3;
  const auto lamps = lampColours(form);
  ticks(3);
  EXPECT_EQ(form.txt_actual_v.Text(), "3");
  EXPECT_EQ(form.index_V, 3);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(lampColours(form), lamps);
}

TEST_F(FormTest, FirstEnergizedTickAfterStopAndTicksAtRest) {
  startUp();
  form.position_command_H = 1.0;
  form.cmd_ENERGIZE_Click();
  form.Timer1_Timer();  // index_H 1, index_V 0.
  EXPECT_THAT(writes(), ElementsAre(4, 20));
  EXPECT_EQ(lampColours(form),
            (std::vector<Colour>{kWhite, kWhite, kGreen, kWhite, kGreen, kBack, kBack, kBack}));
  ticks(2);  // At rest: the same byte twice a tick.
  EXPECT_THAT(writes(), ElementsAre(20, 20, 20, 20));
}

TEST_F(FormTest, StartUpWritesZeroOnceAndPlaysTwoCues) {
  form.Form_Load();
  std::vector<PortCall::Function> functions;
  for (const PortCall& call : port.calls()) functions.push_back(call.function);
  EXPECT_THAT(functions, ElementsAre(PortCall::Function::ShutdownWinIo, PortCall::Function::InitializeWinIo,
                                     PortCall::Function::SetPortVal));
  EXPECT_EQ(port.calls()[2].value, 0);
  EXPECT_EQ(port.calls()[2].address, 888);
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 CHIMES.WAV", "MMCWAVE engine starting.wav"));
  EXPECT_EQ(form.cmd_POWER_IND.Caption(), "Power OFF");
  EXPECT_EQ(form.cmd_POWER_IND.BackColor(), colour::kRed);
  EXPECT_EQ(form.txt_BATT_SAV.Text(), "OFF");
  EXPECT_EQ(form.txt_BATT_SAV.BackColor(), colour::kRed);
  EXPECT_EQ(form.cmd_BATT_MANAGER.Caption(), "Batt Saver OFF/ON");
  EXPECT_EQ(form.txt_actual_h.Text(), "0");
  EXPECT_EQ(form.outport, 888);
  EXPECT_EQ(form.h_max_range.integer(), 25);
  EXPECT_EQ(form.h_min_range, -25);
  EXPECT_TRUE(form.position_command_H.isEmpty());
  EXPECT_EQ(form.batt_saver_count.integer(), 10);
  EXPECT_EQ(form.txt_DATE.Text(), "Text3");  // Until the first status tick.

  port.takeCalls();
  ticks(1);  // No command given: nothing moves, nothing written.
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(form.txt_actual_h.Text(), "0");

  // Closing while energized writes nothing.
  form.cmd_ENERGIZE_Click();
  ticks(1);
  writes();
  form.UnloadWindow();
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].function, PortCall::Function::ShutdownWinIo);
  EXPECT_EQ(window.closes, 1);
}

TEST_F(FormTest, StartUpWithoutPortAccessUnloadsAndRaises999) {
  simulated.failInitialize();
  try {
    form.Form_Load();
    FAIL() << "start-up must fail";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), 999);
    EXPECT_EQ(e.message(), "Cannot initialize IO library; Please close VB & Come back twice");
  }
  int shutdowns = 0, setPortVals = 0;
  for (const PortCall& call : port.calls()) {
    shutdowns += call.function == PortCall::Function::ShutdownWinIo;
    setPortVals += call.function == PortCall::Function::SetPortVal;
  }
  EXPECT_EQ(shutdowns, 2);
  EXPECT_EQ(setPortVals, 0);
  EXPECT_EQ(window.closes, 1);
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(form.outport, 0);
}

TEST_F(FormTest, StartUpWriteFailureStopsBeforeTheRest) {
  simulated.failWriteNumber(1);
  EXPECT_THROW(form.Form_Load(), ProgramError);
  EXPECT_EQ(form.txt_BATT_SAV.Text(), "Activated");  // Design text kept.
  EXPECT_EQ(form.cmd_BATT_MANAGER.Caption(), "Batt Saver ON/OFF");
  EXPECT_EQ(form.txt_actual_h.Text(), "");
  EXPECT_TRUE(plays().empty());                          // Neither the chimes nor the start-up sound.
  EXPECT_EQ(form.cmd_POWER_IND.Caption(), "Power OFF");  // Steps before the write took effect.
  EXPECT_FALSE(simulated.isOpen());
}

TEST_F(FormTest, PowerStepsRepeatWhateverTheState) {
  startUp();
  form.batt_saver_count = 3;
  form.cmd_ENERGIZE_Click();
  form.cmd_ENERGIZE_Click();
  EXPECT_EQ(form.energy, 1);
  EXPECT_EQ(form.batt_saver_count.integer(), 10);
  EXPECT_EQ(form.cmd_POWER_IND.Caption(), "POWER ON");
  EXPECT_TRUE(writes().empty());  // Energize writes nothing itself.
  EXPECT_TRUE(plays().empty());

  form.cycle_set = 4;
  form.sequence_active = 1;
  form.Image_STOP_Click();
  form.Image_STOP_Click();
  EXPECT_THAT(writes(), ElementsAre(0, 0));
  EXPECT_THAT(plays(), ElementsAre("MMCWAVE_2 CHIMES.WAV", "MMCWAVE_2 CHIMES.WAV"));
  EXPECT_EQ(form.sequence_active, 0);
  EXPECT_EQ(form.cycle.integer(), 4);

  form.SaverPowerDown();
  EXPECT_THAT(writes(), ElementsAre(0));
  EXPECT_TRUE(plays().empty());
}

TEST_F(FormTest, ClickRoutesToHandlersAndThePowerIndicatorDoesNothing) {
  startUp();
  EXPECT_TRUE(form.click(form.cmd_ENERGIZE));
  EXPECT_EQ(form.energy, 1);
  EXPECT_TRUE(form.click(form.cmd_POWER_IND));
  EXPECT_FALSE(form.click(form.txt_HA));
  EXPECT_FALSE(form.click(form.D0));
}
