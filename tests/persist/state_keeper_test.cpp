// The keeper on the headless rig: what a restart brings back, the coil phase
// after Zero Calc on the port record, the "moving" mark, and how often the
// file is written.
#include <gtest/gtest.h>

#include "tests/persist/kept_run.h"

namespace {

class StateKeeperTest : public ::testing::Test {
 protected:
  StateFolder folder;
  std::string file = folder.file();
};

TEST_F(StateKeeperTest, ARestartBringsBackTargetsSettingsSaverPositionsAndPhases) {
  KeptState before;
  {
    KeptRun first(file);
    const char* fields[] = {"txt_HA", "txt_VA", "txt_HB", "txt_VB", "txt_HC", "txt_VC", "txt_HD", "txt_VD"};
    const char* texts[] = {"7", "-12", "2.5", "300", "-4", "x", "25", "1e3"};
    for (int i = 0; i < 8; ++i) first.rig.type(fields[i], texts[i]);
    first.rig.type("txt_CYCLE", "9");
    first.rig.type("txt_DELAY", "0.5");
    first.rig.click("cmd_B");  // 2.5 reaches 2; 300 vertical steps.
    first.rig.run(16000);
    first.rig.click("cmd_BATT_MANAGER");
    before = first.kept();
    first.close();
  }
  ASSERT_EQ(before.horizontal.position, 2);
  ASSERT_EQ(before.vertical.position, 300);

  KeptRun second(file);
  EXPECT_EQ(second.kept(), before);
  EXPECT_TRUE(second.said.empty());
  EXPECT_FALSE(second.keeper.positionsAreEstimates());
  // Commanded and actual alike: nothing moves by itself, even once energized.
  EXPECT_EQ(second.rig.state("position_command_H"), "2");
  EXPECT_EQ(second.rig.state("position_command_V"), "300");
  EXPECT_EQ(second.rig.text("txt_actual_v"), "300");
  EXPECT_EQ(second.rig.state("batt_saver"), "1");
  second.rig.click("cmd_ENERGIZE");
  second.rig.run(1000);
  EXPECT_EQ(second.rig.state("position_actual_V"), "300");
}

TEST_F(StateKeeperTest, RestoringAddsNoPortWriteAndNoCueToTheStartUp) {
  HeadlessRig plain;
  plain.start();
  {
    KeptRun first(file);
    first.rig.click("cmd_BATT_MANAGER");
    first.rig.click("cmd_C");
    first.rig.run(6000);
    first.close();
  }
  KeptRun second(file);
  EXPECT_EQ(second.rig.takeWrites(), plain.takeWrites());
  EXPECT_EQ(second.rig.takeCues(), plain.takeCues());
  EXPECT_EQ(second.rig.state("position_actual_V"), "-50");
}

TEST_F(StateKeeperTest, AfterZeroCalcTheFirstEnergizedWriteDrivesTheCoilsTheRotorsWereLeftOn) {
  int lastByte = -1;
  {
    KeptRun first(file);
    first.rig.click("cmd_B");  // To 2, 50: phases 2 and 2.
    first.rig.run(2600);
    first.rig.click("cmd_RESET_H");  // The count's zero moves, the rotors stay.
    first.rig.click("cmd_RESET_V");
    first.rig.click("Image_H_INC");  // Horizontal to 1: phase 3.
    first.rig.type("txt_command_v", "3");
    first.rig.click("cmd_V");  // Vertical to 3: phase 1.
    first.rig.run(500);
    lastByte = first.rig.takeWrites().back();
    first.close();
  }
  KeptRun second(file);
  // The phase is not the position modulo 4: restoring it from the position
  // would snap each rotor.
  EXPECT_EQ(second.rig.state("position_actual_H"), "1");
  EXPECT_EQ(second.rig.state("index_H"), "3");
  EXPECT_EQ(second.rig.state("position_actual_V"), "3");
  EXPECT_EQ(second.rig.state("index_V"), "1");
  second.rig.takeWrites();  // The start-up's 0.
  second.rig.click("cmd_ENERGIZE");
  second.rig.run(50);
  const std::vector<int> writes = second.rig.takeWrites();
  // The horizontal nibble is written first, then both.
  ASSERT_EQ(writes.size(), 2U);
  EXPECT_EQ(writes[0], lastByte & 0x0F);
  EXPECT_EQ(writes[1], lastByte);
}

TEST_F(StateKeeperTest, ARunEndedDuringAMoveRestoresWithTheEstimateNotice) {
  {
    KeptRun first(file);
    first.rig.type("txt_HD", "3");
    first.rig.click("cmd_B");
    first.rig.run(1000);  // Half-way: the run ends here without a close.
    EXPECT_TRUE(EntryIn(file).moving);
  }
  KeptRun second(file);
  EXPECT_TRUE(second.keeper.positionsAreEstimates());
  ASSERT_EQ(second.said.size(), 1U);
  EXPECT_EQ(second.said[0], second.keeper.estimateNotice());
  EXPECT_NE(second.said[0].find("only an estimate"), std::string::npos) << second.said[0];
  EXPECT_NE(second.said[0].find("Zero Calc"), std::string::npos) << second.said[0];
  EXPECT_NE(second.said[0].find(file), std::string::npos) << second.said[0];
  // Everything else is restored; the positions are those written when the move began.
  EXPECT_EQ(second.rig.text("txt_HD"), "3");
  EXPECT_EQ(second.rig.state("position_actual_V"), "0");
  // The mark stays on the disk until this run has something new to write.
  EXPECT_TRUE(EntryIn(file).moving);
  second.close();
  EXPECT_FALSE(EntryIn(file).moving);
}

TEST_F(StateKeeperTest, ACloseDuringAMoveSavesWhereTheMotorsStopped) {
  {
    KeptRun first(file);
    first.rig.click("cmd_B");
    first.rig.run(1000);  // 20 steps.
    first.close();
  }
  KeptRun second(file);
  EXPECT_FALSE(second.keeper.positionsAreEstimates());
  EXPECT_EQ(second.rig.state("position_actual_V"), "20");
}

// When the file says the motors are still, it holds where they stand: a kill
// at any moment restores either the true place or the "moving" estimate.
TEST_F(StateKeeperTest, TheFileSaysMovingWheneverTheMotorsMayMove) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> actions;  // click NAME, or type NAME=TEXT
  };
  const Case cases[] = {
      {"a move to a target", {{"click", "cmd_C"}}},
      {"stop half-way", {{"click", "cmd_C"}, {"wait", "1500"}, {"click", "Image_STOP"}}},
      {"the saver cuts a long move",
       {{"click", "cmd_BATT_MANAGER"}, {"type", "txt_VB=200"}, {"click", "cmd_B"}}},
      {"automation", {{"type", "txt_CYCLE=3"}, {"type", "txt_DELAY=1"}, {"click", "cmd_AUTO"}}},
      {"zero calc at rest", {{"click", "cmd_B"}, {"wait", "3000"}, {"click", "cmd_RESET_V"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateFolder own;
    KeptRun run(own.file());
    for (const auto& [verb, what] : c.actions) {
      const std::string text = what;
      if (std::string(verb) == "click") run.rig.click(text);
      if (std::string(verb) == "wait") run.rig.run(std::stoi(text));
      if (std::string(verb) == "type")
        run.rig.type(text.substr(0, text.find('=')), text.substr(text.find('=') + 1));
    }
    for (int tick = 0; tick < 900; ++tick) {  // 45 s in steps of one tick.
      run.rig.run(50);
      const Controller& controller = run.rig.controller;
      const bool mayMove = controller.coils().energized() &&
                           !(controller.horizontal().atRest() && controller.vertical().atRest());
      if (std::filesystem::exists(own.file())) {
        const SavedEntry entry = EntryIn(own.file());
        if (mayMove) {
          ASSERT_TRUE(entry.moving) << "at " << run.rig.time.now() << " ms";
        }
        if (!entry.moving && controller.horizontal().atRest() && controller.vertical().atRest()) {
          ASSERT_EQ(entry.state.horizontal, PlaceOf(controller.horizontal())) << "at " << run.rig.time.now();
          ASSERT_EQ(entry.state.vertical, PlaceOf(controller.vertical())) << "at " << run.rig.time.now();
        }
      } else {
        ASSERT_FALSE(mayMove) << "at " << run.rig.time.now() << " ms";
      }
    }
    run.close();
    const SavedEntry last = EntryIn(own.file());
    EXPECT_FALSE(last.moving);
    EXPECT_EQ(last.state, run.kept());
  }
}

TEST_F(StateKeeperTest, OneWriteMarksAMoveAndOneRecordsTheRest) {
  KeptRun run(file);
  run.rig.run(2000);
  EXPECT_EQ(run.keeper.writes(), 0);
  run.rig.click("cmd_B");
  EXPECT_EQ(run.keeper.writes(), 1);  // "moving", before the first step.
  run.rig.run(2000);
  EXPECT_EQ(run.keeper.writes(), 1);
  run.rig.run(1000);  // Arrived.
  EXPECT_EQ(run.keeper.writes(), 2);
  run.rig.run(60000);  // Holding, then the saver's countdown: nothing new.
  EXPECT_EQ(run.keeper.writes(), 2);
  // Typing is written at most once a second.
  for (const char* text : {"1", "12", "123", "1234"}) run.rig.type("txt_HA", text);
  run.rig.run(1500);
  EXPECT_EQ(run.keeper.writes(), 4);
  EXPECT_EQ(EntryIn(file).state.targetHorizontal[0], "1234");
}

TEST_F(StateKeeperTest, AnHourOfAutomationTakesAFewHundredWritesAtMost) {
  KeptRun run(file);
  run.rig.type("txt_CYCLE", "32767");
  run.rig.click("cmd_AUTO");
  run.rig.run(std::int64_t{3600} * 1000);
  // Two a minute (a checkpoint in a pause and the next "moving" mark), not
  // two a leg (about 1700) nor one a tick (72000).
  EXPECT_LE(run.keeper.writes(), 130);
  EXPECT_GE(run.keeper.writes(), 60);
}

TEST_F(StateKeeperTest, FreshIgnoresTheSavedStateAndSavesOverIt) {
  {
    KeptRun first(file);
    first.rig.type("txt_HA", "11");
    first.close();
  }
  {
    KeptRun fresh(file, /*fresh=*/true);
    EXPECT_EQ(fresh.rig.text("txt_HA"), "0");
    EXPECT_TRUE(fresh.said.empty());
    fresh.rig.type("txt_VA", "4");
    fresh.close();
  }
  KeptRun third(file);
  EXPECT_EQ(third.rig.text("txt_HA"), "0");
  EXPECT_EQ(third.rig.text("txt_VA"), "4");
}

TEST_F(StateKeeperTest, EachPortKeepsItsOwnEntryInTheFile) {
  {
    KeptRun simulated(file, false, "sim");
    simulated.rig.type("txt_HA", "1");
    simulated.close();
  }
  {
    KeptRun real(file, false, "ppdev:/dev/parport0");
    EXPECT_EQ(real.rig.text("txt_HA"), "0");  // Not the simulated rotor's state.
    real.rig.type("txt_HA", "2");
    real.close();
  }
  KeptRun again(file, false, "sim");
  EXPECT_EQ(again.rig.text("txt_HA"), "1");
  EXPECT_EQ(EntryIn(file, "ppdev:/dev/parport0").state.targetHorizontal[0], "2");
}

}  // namespace

namespace {

// A run under a half-step mount profile, kept on `file`.
struct HalfStepRun {
  static MountProfile Profile() {
    MountProfile profile = ClassicProfile();
    profile.name = "half";
    for (AxisProfile* axis : {&profile.horizontal, &profile.vertical}) {
      axis->drive = DriveMode::Half;
      axis->maxSpeed = 90;
      axis->acceleration = 360;
    }
    return profile;
  }
  explicit HalfStepRun(const std::string& file)
      : keeper(rig.controller, rig.time, {file, "sim", false}, [](const std::string&) {}) {
    rig.start();
    keeper.restore();
  }
  MountProfile profile = Profile();
  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig{time, port, &profile};
  StateKeeper keeper;
};

// A half-step rotor left between two full steps (one coil and two on) comes
// back on that pattern, not half a step away.
TEST_F(StateKeeperTest, AHalfStepRotorBetweenFullStepsComesBackOnItsPattern) {
  int lastByte = -1;
  {
    HalfStepRun first(file);
    first.rig.type("txt_command_h", "3");  // Half phase 3: two coils on.
    first.rig.click("cmd_H");
    first.rig.run(2000);
    ASSERT_EQ(first.rig.state("position_actual_H"), "3");
    lastByte = first.rig.takeWrites().back();
    first.rig.access.close();
  }
  EXPECT_NE(Contents(file).find("\"halfPhase\": 3"), std::string::npos) << Contents(file);
  HalfStepRun second(file);
  second.rig.takeWrites();
  second.rig.click("cmd_ENERGIZE");
  second.rig.run(50);
  const std::vector<int> writes = second.rig.takeWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back() & 0x0F, lastByte & 0x0F);
}

}  // namespace
