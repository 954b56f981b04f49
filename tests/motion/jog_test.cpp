// Hold-to-jog on the controller, on the virtual clock: an axis moves while
// its lease is renewed, and every way a jog can end stops it (a release,
// the lease running out, another client taking over, a disconnect, STOP, a
// command), each announced to the lease's holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/headless_rig.h"
#include "io/simulated_port.h"
#include "io/virtual_time.h"

namespace {

// A rig (with or without a profile) that records the jogs' ends.
struct JogRig {
  explicit JogRig(const MountProfile* profile = nullptr) : rig(time, port, profile) {
    rig.access.subscribe([this](const PanelChange& change) {
      if (change.kind == PanelChange::Kind::JogEnded)
        ends.push_back(change.jogEnded.client + " " + change.jogEnded.axis + " " + change.jogEnded.reason);
    });
    rig.start();
  }
  JogResult jog(const std::string& client, double speed, const std::string& axis = "horizontal",
                int leaseMs = 500) {
    JogResult result;
    EXPECT_EQ(rig.access.jog({axis, speed, client, std::chrono::milliseconds(leaseMs)}, result),
              CommandStatus::Done)
        << result.problem;
    return result;
  }
  int position(const char* axis = "H") {
    return std::stoi(rig.state(std::string("position_actual_") + axis));
  }

  VirtualTime time{HeadlessRig::kDefaultStart};
  SimulatedPort port;
  HeadlessRig rig;
  std::vector<std::string> ends;
};

// Without a profile: one step a tick while held, in the jog's direction.
TEST(Jog, EveryEndStopsTheAxisAndTellsTheHolder) {
  struct Case {
    const char* name;
    std::function<void(JogRig&)> end;
    const char* told;
  };
  const Case cases[] = {
      {"released", [](JogRig& r) { r.jog("page", 0); }, "page horizontal released"},
      {"the lease ran out", [](JogRig& r) { r.rig.run(600); }, "page horizontal expired"},
      {"taken over", [](JogRig& r) { r.jog("phone", -10); }, "page horizontal taken over"},
      {"disconnected", [](JogRig& r) { r.rig.access.endJogsOf("page"); }, "page horizontal disconnected"},
      {"STOP", [](JogRig& r) { r.rig.click("Image_STOP"); }, "page horizontal stopped"},
      {"a command", [](JogRig& r) { r.rig.click("cmd_H"); }, "page horizontal commanded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JogRig r;
    const JogResult taken = r.jog("page", 10);
    EXPECT_EQ(taken.axis, "horizontal");
    EXPECT_EQ(taken.speed, 36);  // 1.8 degrees a step, a step every 50 ms.
    EXPECT_EQ(taken.lease, std::chrono::milliseconds(500));
    r.rig.run(200);
    EXPECT_EQ(r.position(), 4);
    c.end(r);
    ASSERT_FALSE(r.ends.empty());
    EXPECT_EQ(r.ends.front(), c.told);
    if (std::string(c.name) == "taken over") continue;  // The phone's jog goes on.
    const int stoppedAt = r.position();
    r.rig.run(1000);
    EXPECT_EQ(r.position(), stoppedAt) << "moved on after the jog ended";
    EXPECT_EQ(r.rig.state("position_command_H"), std::to_string(stoppedAt));
  }
}

TEST(Jog, RenewalsJustInTimeKeepItGoingAndTheLastEndsByItself) {
  JogRig r;
  for (int i = 0; i < 5; ++i) {
    r.jog("page", -5, "vertical", 200);
    r.rig.run(190);
  }
  EXPECT_TRUE(r.ends.empty());
  EXPECT_EQ(r.position("V"), -19);  // 950 ms of one step a tick.
  r.rig.run(60);                    // The last lease ran out at 1,150 ms.
  EXPECT_EQ(r.ends, std::vector<std::string>{"page vertical expired"});
  const int stoppedAt = r.position("V");
  r.rig.run(1000);
  EXPECT_EQ(r.position("V"), stoppedAt);
}

TEST(Jog, TheLastClientWinsAndALeaseIsNeverLongerThanHalfASecond) {
  JogRig r;
  r.jog("page", 10);
  r.rig.run(100);
  const JogResult phone = r.jog("phone", -10, "horizontal", 60000);
  EXPECT_EQ(phone.replaced, "page");
  EXPECT_EQ(phone.lease, std::chrono::milliseconds(500));
  EXPECT_EQ(r.ends, std::vector<std::string>{"page horizontal taken over"});
  r.rig.run(2000);
  EXPECT_EQ(r.ends.back(), "phone horizontal expired");
  EXPECT_LE(r.position(), -5);  // Turned round, and stopped within the half second.
  EXPECT_GE(r.position(), -9);
}

TEST(Jog, ALimitHoldsAJogAndBadRequestsSayWhy) {
  JogRig r;
  for (int i = 0; i < 40; ++i) {
    r.jog("page", 10, "horizontal", 100);
    r.rig.run(50);
  }
  EXPECT_EQ(r.position(), 25);  // The horizontal travel ends at +25.
  JogResult result;
  EXPECT_EQ(r.rig.access.jog({"roll", 5, "page", std::chrono::milliseconds(100)}, result),
            CommandStatus::BadRequest);
  EXPECT_NE(result.problem.find("no axis is named \"roll\""), std::string::npos);
  EXPECT_EQ(r.rig.access.jog({"vertical", 5, "page", std::chrono::milliseconds(0)}, result),
            CommandStatus::BadRequest);
  EXPECT_NE(result.problem.find("lease"), std::string::npos);
}

// Under a profile the jog ramps up to its speed and, when it ends, down to a
// stand where the count says, within the lease and the ramp.
TEST(Jog, UnderAProfileItRampsAndStopsOnItsRamp) {
  MountProfile profile = ClassicProfile();
  profile.name = "test";
  profile.vertical.maxSpeed = 90;
  profile.vertical.acceleration = 360;
  profile.vertical.startSpeed = 9;
  JogRig r(&profile);
  for (int i = 0; i < 5; ++i) {
    r.jog("page", 45, "vertical");  // 25 steps a second.
    r.rig.run(200);
  }
  const int moving = r.position("V");
  EXPECT_GT(moving, 15);
  EXPECT_LT(moving, 26);
  r.jog("page", 0, "vertical");
  r.rig.run(1000);
  EXPECT_EQ(r.ends, std::vector<std::string>{"page vertical released"});
  EXPECT_LE(r.position("V") - moving, 3);  // A short ramp down, no further.
  EXPECT_EQ(r.rig.state("position_command_V"), r.rig.state("position_actual_V"));
}

}  // namespace
