// The motion API through the engine (EngineAccess on the owner thread, the
// controller on the engine thread, a mount profile made here): a move comes
// back with the target the engine's axis took, the status mirror shows it
// moving and then at rest, each arrival is delivered once, and refusals and
// a panel shutting down are answered without the engine. Loops that wait
// for the engine are bounded, never timed.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/simulated_port.h"
#include "io/system_clock.h"
#include "tests/support/test_head_profile.h"

namespace {

MountProfile Profile() {
  MountProfile profile = TestHeadProfile(DriveMode::Half);  // 0.9 degrees a step.
  profile.vertical.minimum = -20;
  profile.vertical.maximum = 100;  // 90 degrees.
  return profile;
}

EngineSettings Settings(const MountProfile& profile) {
  EngineSettings settings;
  settings.tryRealtime = false;
  settings.profile = &profile;
  return settings;
}

struct MotionEngine {
  MountProfile profile = Profile();
  SystemClock clock;
  SimulatedPort port;
  std::ostringstream diagnostics;
  Engine engine{port, clock, Settings(profile), diagnostics};
  EngineAccess access{engine, nullptr, nullptr};
  std::vector<Arrival> arrivals;

  MotionEngine() {
    access.subscribe([this](const PanelChange& change) {
      if (change.kind == PanelChange::Kind::Moved) arrivals.push_back(change.moved);
    });
  }
  bool deliverUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 3000; ++round) {
      access.deliver();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST(EngineMotion, AMoveTakesItsTargetOnTheEngineAndArrivesOnce) {
  MotionEngine rig;
  EXPECT_EQ(rig.access.motionStatus().profile, "test head");
  EXPECT_EQ(rig.access.motionStatus().vertical.maximum, 90);
  ASSERT_TRUE(rig.access.start());

  MoveResult taken;
  ASSERT_EQ(rig.access.moveTo({"tilt", 120, {}, {}}, taken), CommandStatus::Done);
  EXPECT_EQ(taken.axis, "vertical");
  EXPECT_EQ(taken.steps, 100);  // Cut at the profile's 90 degrees.
  EXPECT_EQ(taken.degrees, 90);
  EXPECT_TRUE(taken.cut);
  // The mirror already shows the move: the command ran before moveTo returned.
  EXPECT_TRUE(rig.access.motionStatus().vertical.moving);
  EXPECT_EQ(rig.access.motionStatus().vertical.targetSteps, 100);
  EXPECT_EQ(rig.access.show("txt_command_v")->text, "100");

  ASSERT_TRUE(rig.deliverUntil([&] { return rig.access.motionStatus().vertical.speed > 0; }));
  EXPECT_TRUE(rig.arrivals.empty());
  ASSERT_TRUE(rig.deliverUntil([&] { return !rig.arrivals.empty(); }));
  const MotionStatus atRest = rig.access.motionStatus();
  EXPECT_FALSE(atRest.vertical.moving);
  EXPECT_EQ(atRest.vertical.steps, 100);
  EXPECT_EQ(atRest.vertical.degrees, 90);
  EXPECT_EQ(atRest.vertical.speed, 0);
  EXPECT_TRUE(atRest.energized);
  ASSERT_EQ(rig.arrivals.size(), 1u);
  EXPECT_EQ(rig.arrivals[0].name, "tilt");
  EXPECT_EQ(rig.arrivals[0].degrees, 90);

  // The next move: one more arrival, not two.
  ASSERT_EQ(rig.access.moveTo({"pan", {}, -10, 45}, taken), CommandStatus::Done);
  EXPECT_EQ(taken.degrees, -9);
  EXPECT_FALSE(taken.cut);
  ASSERT_TRUE(rig.deliverUntil([&] { return rig.arrivals.size() == 2; }));
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.access.deliver();
  }
  EXPECT_EQ(rig.arrivals.size(), 2u);
  EXPECT_EQ(rig.arrivals[1].axis, "horizontal");
  EXPECT_EQ(rig.access.motionStatus().horizontal.steps, -10);
  rig.access.close();
}

TEST(EngineMotion, RefusalsAndAClosingPanelAreAnsweredWithoutTheEngine) {
  MotionEngine rig;
  ASSERT_TRUE(rig.access.start());
  MoveResult result;
  EXPECT_EQ(rig.access.moveTo({"roll", 10, {}, {}}, result), CommandStatus::BadRequest);
  EXPECT_NE(result.problem.find("\"pan\" and \"tilt\""), std::string::npos) << result.problem;
  rig.access.refuseCommands();
  EXPECT_EQ(rig.access.moveTo({"pan", 10, {}, {}}, result), CommandStatus::Closing);
  EXPECT_EQ(rig.access.stopMotion(), CommandStatus::Closing);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.access.deliver();
  }
  EXPECT_EQ(rig.access.motionStatus().horizontal.targetSteps, 0);
  EXPECT_FALSE(rig.access.motionStatus().energized);
  rig.access.close();
}

TEST(EngineMotion, AnArrivalIsNeverDroppedFromAFullBatch) {
  // A stalled owner: the batch keeps its bounded count of port writes, but
  // an arrival, like a fatal error, always gets through.
  ChangeBatch batch;
  EngineEvent write;
  write.change.kind = PanelChange::Kind::PortWrite;
  for (std::size_t i = 0; i < ChangeBatch::kMaxOtherEvents + 10; ++i) batch.add(write);
  EngineEvent arrival;
  arrival.change.kind = PanelChange::Kind::Moved;
  arrival.change.moved = {"vertical", "tilt", 5, 4.5};
  batch.add(arrival);
  EXPECT_EQ(batch.dropped, 10u);
  ASSERT_EQ(batch.events.back().change.kind, PanelChange::Kind::Moved);
  EXPECT_EQ(batch.events.back().change.moved.steps, 5);
}

}  // namespace
