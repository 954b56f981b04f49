// The motion methods of the JSON-RPC API (status, moveTo, stop) and the
// `moved` notification: the dispatcher's answers to good and bad params, the
// notification's form and bound, and a subscribed WebSocket client that
// moves the mount and hears it arrive.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

#include "remote/notification_queue.h"
#include "remote/panel_json.h"
#include "remote/rpc_dispatcher.h"
#include "tests/remote/fake_panel_access.h"
#include "tests/remote/remote_server_fixture.h"

namespace {

// A head of pan (-90..90 degrees) and tilt (no limits) at 0.5 degrees a step.
MotionStatus HeadStatus() {
  MotionStatus status;
  status.profile = "test head";
  status.profiled = true;
  status.energized = true;
  status.horizontal.name = "pan";
  status.vertical.name = "tilt";
  // At 0.5 degrees a step, degrees are steps times 0.5. Tilt at 20 steps shows 10 degrees, its
  // target of 60 steps shows 30, and pan's ±90 degree limits come to ±180 steps.
  for (AxisStatus* axis : {&status.horizontal, &status.vertical}) axis->degreesPerStep = 0.5;
  status.horizontal.minimum = -90;
  status.horizontal.maximum = 90;
  status.vertical.steps = 20;
  status.vertical.degrees = 10;
  status.vertical.targetSteps = 60;
  status.vertical.targetDegrees = 30;
  // Only tilt is moving, at a negative speed. Pan stays idle, so the status test can tell the two
  // axes apart.
  status.vertical.moving = true;
  status.vertical.speed = -12.5;
  return status;
}

// The fixture is the RpcChannel the dispatcher answers on. It grants subscriptions and allows
// every call, so only the params decide each answer.
class MotionRpcTest : public ::testing::Test, public RpcChannel {
 protected:
  MotionRpcTest() { access.motion = HeadStatus(); }
  bool canSubscribe() const override { return true; }
  void setSubscribed(bool) override {}
  bool allowCall() override { return true; }

  // Builds a JSON-RPC 2.0 request with id 1 and parses the reply. Empty params leave out the
  // "params" member entirely, which the status and stop calls rely on and one refusal case tests.
  QJsonObject call(const std::string& method, const std::string& params) {
    const std::string body = R"({"jsonrpc":"2.0","method":")" + method + "\"" +
                             (params.empty() ? "" : ",\"params\":" + params) + R"(,"id":1})";
    return QJsonDocument::fromJson(QByteArray::fromStdString(dispatcher.handle(body, *this))).object();
  }

  FakePanelAccess access;
  // Declared after access, and members initialise in declaration order, so the dispatcher is
  // constructed after the FakePanelAccess it is handed.
  RpcDispatcher dispatcher{access};
};

TEST_F(MotionRpcTest, StatusGivesEachAxisInStepsAndDegreesWithTheProfilesLimits) {
  const QJsonObject status = call("status", "").value("result").toObject();
  const QJsonObject tilt = status["vertical"].toObject();
  EXPECT_EQ(tilt["name"].toString(), "tilt");
  EXPECT_EQ(tilt["steps"].toDouble(), 20);
  EXPECT_EQ(tilt["degrees"].toDouble(), 10);
  EXPECT_EQ(tilt["target"].toObject()["steps"].toDouble(), 60);
  EXPECT_EQ(tilt["target"].toObject()["degrees"].toDouble(), 30);
  EXPECT_TRUE(tilt["moving"].toBool());
  EXPECT_EQ(tilt["speed"].toDouble(), -12.5);
  EXPECT_FALSE(status["horizontal"].toObject()["moving"].toBool());
  EXPECT_TRUE(status["energized"].toBool());
  const QJsonObject profile = status["profile"].toObject();
  EXPECT_EQ(profile["name"].toString(), "test head");
  EXPECT_EQ(profile["horizontal"].toObject()["min"].toDouble(), -90);
  EXPECT_EQ(profile["horizontal"].toObject()["max"].toDouble(), 90);
  // Tilt has no limits in HeadStatus, so its profile min and max show as JSON null.
  EXPECT_TRUE(profile["vertical"].toObject()["min"].isNull());
  EXPECT_TRUE(profile["vertical"].toObject()["max"].isNull());
}

TEST_F(MotionRpcTest, MoveToAnswersWithTheTargetTaken) {
  struct Case {
    std::string params;
    const char* axis;
    double steps, degrees;
    bool cut;
  };
  // Traced at 0.5 degrees a step. 30 degrees is 60 steps, and -7 steps is -3.5 degrees. 500
  // degrees asks for 1000 steps and is clamped to 180, so it is cut. -400 steps is clamped to
  // -180, with the nulls counted as not given. 10.2 degrees is taken as 20 steps and shows as 10,
  // and this rounding is not a cut.
  const Case cases[] = {
      {R"({"axis":"tilt","degrees":30})", "vertical", 60, 30, false},
      {R"({"axis":"vertical","steps":-7})", "vertical", -7, -3.5, false},
      {R"({"axis":"pan","degrees":500})", "horizontal", 180, 90, true},
      {R"({"axis":"horizontal","degrees":null,"steps":-400,"speed":null})", "horizontal", -180, -90, true},
      {R"({"axis":"pan","degrees":10.2,"speed":15})", "horizontal", 20, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const QJsonObject taken = call("moveTo", c.params).value("result").toObject();
    EXPECT_EQ(taken["axis"].toString(), c.axis);
    EXPECT_EQ(taken["steps"].toDouble(), c.steps);
    EXPECT_EQ(taken["degrees"].toDouble(), c.degrees);
    EXPECT_EQ(taken["cut"].toBool(), c.cut);
    // The head is profiled, so no case gets the "speed ignored" note.
    EXPECT_FALSE(taken.contains("note"));
  }
  // Every request reaches moveTo once, the clamped ones included. The last one carried speed 15.
  ASSERT_EQ(access.moves.size(), std::size(cases));
  EXPECT_EQ(access.moves.back().speed, 15);
  EXPECT_FALSE(access.moves[3].degrees);  // null: not given.

  // Without a profile a speed is noted as ignored.
  access.motion.profiled = false;
  // With profiled false, a request that gives a speed comes back noted. The test checks only that
  // the note is not empty.
  const QJsonObject noted =
      call("moveTo", R"({"axis":"pan","degrees":1,"speed":5})").value("result").toObject();
  EXPECT_FALSE(noted["note"].toString().isEmpty());
}

TEST_F(MotionRpcTest, MoveToRefusesBadParamsSayingWhy) {
  struct Case {
    std::string params;
    const char* says;
  };
  // Messages are matched as substrings, so each case pins only the telling part. The 65-byte axis
  // name is one byte past the 64-byte limit.
  const Case cases[] = {
      {R"(["tilt",30])", "moveTo takes named params"},
      {"", "moveTo takes named params"},
      {R"({"degrees":30})", "params lacks \"axis\""},
      {R"({"axis":5,"degrees":30})", "\"axis\" must be a string"},
      {R"({"axis":"tilt\u0007","degrees":30})", "control character"},
      {R"({"axis":")" + std::string(65, 'a') + R"(","degrees":30})", "longer than 64 bytes"},
      {R"({"axis":"roll","degrees":30})", "no axis is named \"roll\""},
      {R"({"axis":"tilt"})", "give the target in \"degrees\" or in \"steps\""},
      {R"({"axis":"tilt","degrees":null})", "give the target"},
      {R"({"axis":"tilt","degrees":1,"steps":2})", "not both"},
      {R"({"axis":"tilt","degrees":"30"})", "\"degrees\" must be a number"},
      {R"({"axis":"tilt","steps":true})", "\"steps\" must be a number"},
      {R"({"axis":"tilt","degrees":30,"speed":0})", "above 0"},
      {R"({"axis":"tilt","degrees":30,"speed":-2})", "above 0"},
      {R"({"axis":"tilt","degrees":30,"speed":[1]})", "\"speed\" must be a number"},
      {R"({"axis":"tilt","degree":30})", "not \"degree\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const QJsonObject error = call("moveTo", c.params).value("error").toObject();
    // Every refusal here is reported as invalid params, not as a parse error or a method error.
    EXPECT_EQ(error["code"].toInt(), rpc_error::kInvalidParams);
    EXPECT_NE(error["message"].toString().indexOf(c.says), -1) << error["message"].toString().toStdString();
  }
  // JSON has no infinity: a number beyond a double is not read as one.
  EXPECT_EQ(call("moveTo", R"({"axis":"tilt","degrees":1e400})")["error"].toObject()["code"].toInt(),
            rpc_error::kParse);
  // None of them moved anything.
  EXPECT_EQ(access.motion.vertical.targetSteps, 60);
  // Both targets still hold HeadStatus's values: 60 for tilt, and 0 for pan, which it never set.
  EXPECT_EQ(access.motion.horizontal.targetSteps, 0);
}

TEST_F(MotionRpcTest, StopIsTheStopPictureAndAClosingPanelRunsNothing) {
  // stop answers "done" and does nothing but click Image_STOP, since calls is compared whole.
  EXPECT_EQ(call("stop", "").value("result").toString(), "done");
  const std::vector<FakePanelAccess::Call> stopped = {{"click", "Image_STOP", ""}};
  EXPECT_EQ(access.calls, stopped);
  access.closing = true;
  // The fake checks the params first and only then answers Closing, so this request has to be
  // valid to reach the closing refusal.
  const QJsonObject refused = call("moveTo", R"({"axis":"tilt","degrees":3})");
  EXPECT_EQ(refused["error"].toObject()["code"].toInt(), rpc_error::kClosing);
  EXPECT_EQ(access.motion.vertical.targetSteps, 60);
}

TEST(MovedNotification, CarriesTheAxisAndWhereItStandsAndIsBoundedForSlowClients) {
  PanelChange change;
  change.kind = PanelChange::Kind::Moved;
  change.time = std::chrono::microseconds(1500);
  // The arrival is {axis key, axis name, steps, degrees}. The change's 1500-microsecond time comes
  // out as time_us.
  change.moved = {"vertical", "tilt", -60, -30};
  const Notification notification = ChangeNotification(change);
  EXPECT_EQ(notification.method, "moved");
  EXPECT_EQ(notification.params["axis"].toString(), "vertical");
  EXPECT_EQ(notification.params["name"].toString(), "tilt");
  EXPECT_EQ(notification.params["steps"].toDouble(), -60);
  EXPECT_EQ(notification.params["degrees"].toDouble(), -30);
  EXPECT_EQ(notification.params["time_us"].toDouble(), 1500);

  // A client that does not read keeps the newest arrivals and learns how
  // many it missed; element changes still merge beside them.
  NotificationQueue queue(/*maxPort=*/4, /*maxCue=*/4, /*maxMoved=*/2);
  // Five arrivals into room for two: moved0 to moved2 are dropped. The Dropped notice comes first
  // and counts 3 of them, then the newest two follow in order.
  for (int i = 0; i < 5; ++i) queue.push({QueuedNotification::Kind::Moved, "", "moved" + std::to_string(i)});
  QueuedNotification next;
  ASSERT_TRUE(queue.pop(next));
  EXPECT_EQ(next.kind, QueuedNotification::Kind::Dropped);
  EXPECT_NE(next.text.find(R"("moved":3)"), std::string::npos) << next.text;
  std::vector<std::string> texts;
  while (queue.pop(next)) texts.push_back(next.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"moved3", "moved4"}));
}

TEST_F(RemoteServerTest, ASubscribedClientMovesTheMountAndHearsItArrive) {
  access.motion = HeadStatus();
  start();
  auto peer = subscribed();
  // 45 degrees at 0.5 degrees a step is 90 steps. The fake also stores the target, which the
  // status call then shows.
  const QJsonObject taken = peer->call("moveTo", {{"axis", "pan"}, {"degrees", 45}})["result"].toObject();
  EXPECT_EQ(taken["steps"].toDouble(), 90);
  EXPECT_EQ(peer->call("status")["result"]
                .toObject()["horizontal"]
                .toObject()["target"]
                .toObject()["degrees"]
                .toDouble(),
            45);
  // The fake publishes to every listener. The server passes the arrival on to the subscribed peer
  // as a `moved` notification.
  access.emitMoved({"horizontal", "pan", 90, 45});
  ASSERT_TRUE(WaitUntil([&] { return peer->count("moved") == 1; }));
  const QJsonObject moved = peer->messages.back()["params"].toObject();
  EXPECT_EQ(moved["name"].toString(), "pan");
  EXPECT_EQ(moved["degrees"].toDouble(), 45);
  // A client that has not subscribed is not told.
  WsPeer quiet;
  ASSERT_TRUE(quiet.open(port, "?token=" + QString::fromStdString(kToken)));
  access.emitMoved({"vertical", "tilt", 0, 0});
  // Waiting for the peer's second arrival gives the unsubscribed socket the same time to receive
  // it, so its zero count means something.
  ASSERT_TRUE(WaitUntil([&] { return peer->count("moved") == 2; }));
  EXPECT_EQ(quiet.count("moved"), 0);
}

// A jog names its WebSocket as the lease's holder, and the jogs end as soon
// as that socket closes, not only when their lease runs out. Bad params are
// refused with the reason.
TEST_F(RemoteServerTest, AJogIsHeldByItsWebSocketAndEndsWhenItCloses) {
  access.motion = HeadStatus();
  start();
  auto peer = subscribed();
  const QJsonObject taken =
      peer->call("jog", {{"axis", "pan"}, {"speed", -20}, {"lease", 60000}})["result"].toObject();
  EXPECT_EQ(taken["axis"].toString(), "horizontal");
  EXPECT_EQ(taken["lease"].toDouble(), 500);
  // The holder is the client name the server gave this WebSocket. The jog request handed to the
  // panel carries the same name.
  const std::string holder = taken["client"].toString().toStdString();
  ASSERT_EQ(access.jogs.size(), 1U);
  EXPECT_EQ(access.jogs[0].client, holder);
  EXPECT_EQ(access.jogs[0].speed, -20);
  // Each bad jog is refused with a message naming the offending param or value: a missing speed,
  // an unknown axis, a non-numeric lease or an unknown key.
  for (const auto& [params, why] : std::initializer_list<std::pair<QJsonObject, const char*>>{
           {{{"axis", "pan"}}, "speed"},
           {{{"axis", "roll"}, {"speed", 1}}, "roll"},
           {{{"axis", "pan"}, {"speed", 1}, {"lease", "long"}}, "lease"},
           {{{"axis", "pan"}, {"speed", 1}, {"hold", true}}, "hold"}}) {
    const QJsonObject error = peer->call("jog", params)["error"].toObject();
    EXPECT_EQ(error["code"].toInt(), rpc_error::kInvalidParams);
    EXPECT_TRUE(error["message"].toString().contains(why)) << error["message"].toString().toStdString();
  }
  // While the socket stays open, no jog has been ended.
  EXPECT_TRUE(access.jogsEnded.empty());
  peer.reset();  // The page closes.
  // Closing the socket ends its holder's jogs without waiting for the lease to run out.
  ASSERT_TRUE(WaitUntil([&] { return !access.jogsEnded.empty(); }));
  EXPECT_EQ(access.jogsEnded.front(), holder);
}

}  // namespace
