// The motion topics through a real mosquitto broker, served by the real
// controller on its engine thread under a mount profile made here: moves as
// JSON and as a number of degrees, STOP, the retained status, one `moved`
// message per arrival, refusals, retained motion commands never run, and
// the angle numbers' discovery configs.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "engine/engine_access.h"
#include "io/simulated_port.h"
#include "io/system_clock.h"
#include "mqtt/mqtt_client.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/test_broker.h"
#include "tests/support/test_head_profile.h"

namespace {

// A payload that is not valid JSON, or is JSON but not an object, yields an empty object; callers
// read that the same as "no status yet".
QJsonObject Json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// Half-stepping at 0.9 degrees a step, so the horizontal limits of -100 and 100 steps are -90 and
// 90 degrees. The vertical axis has no limits, so its reach is only the range of the step count,
// as the discovery test checks.
MountProfile Profile() {
  MountProfile profile = TestHeadProfile(DriveMode::Half);  // 0.9 degrees a step.
  profile.horizontal.minimum = -100;                        // -90..90 degrees.
  profile.horizontal.maximum = 100;
  profile.vertical.minimum = std::nullopt;
  profile.vertical.maximum = std::nullopt;
  return profile;
}

// The real panel on its engine thread, its changes delivered by this
// thread's event loop, and its MQTT client.
struct EngineMount {
  // The order matters: settings must point at the profile before the engine is built. The notifier
  // on the changes descriptor runs deliver on this thread, so status reaches the client through
  // this event loop. The MQTT options go through the same parser as the program's command line.
  // Any failure throws, which fails the test that built the mount.
  EngineMount(const TestBroker& broker, const std::string& id) : topics(id) {
    settings.tryRealtime = false;
    settings.profile = &profile;
    engine = std::make_unique<Engine>(port, clock, settings, diagnostics);
    access = std::make_unique<EngineAccess>(*engine, nullptr, nullptr);
    notifier = std::make_unique<QSocketNotifier>(access->changesFd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { access->deliver(); });
    if (!access->start()) throw std::runtime_error("the panel did not start");
    std::optional<MqttSettings> mqtt;
    std::vector<std::string> arguments{"--mqtt", broker.url(), "--mqtt-id", id};
    std::string error;
    if (!TakeMqttOptions(arguments, mqtt, error) || !mqtt) throw std::runtime_error(error);
    client = MqttClient::Create(*access, *mqtt, error, [](const std::string&) {});
    if (!client) throw std::runtime_error(error);
    client->start();
  }
  // The client was made on *access, so it is stopped before the access is closed.
  ~EngineMount() {
    client->stop();
    access->close();
  }

  // These are declared before engine, and members are destroyed in reverse order. The engine,
  // which was built from them, is therefore destroyed first.
  MountProfile profile = Profile();
  EngineSettings settings;
  SystemClock clock;
  SimulatedPort port;
  std::ostringstream diagnostics;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineAccess> access;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<MqttClient> client;
  MqttTopics topics;
};

// The last retained motion status the watcher saw, as JSON.
QJsonObject Motion(const BrokerWatcher& watcher, const MqttTopics& topics) {
  // Gives an empty object until the first status arrives.
  const auto last = watcher.last(topics.motion());
  return last ? Json(last->payload) : QJsonObject{};
}

TEST(MqttMotion, MovesArriveWithOneMovedMessageEachAndTheRetainedStatusFollows) {
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  EngineMount mount(broker, "m1");
  const MqttTopics& t = mount.topics;
  // The mount publishes its retained status at connect. Waiting for it means the client is
  // subscribed before the first move is sent.
  ASSERT_TRUE(watcher.waitFor([&] { return !Motion(watcher, t).isEmpty(); }));
  EXPECT_EQ(Motion(watcher, t)["profile"].toObject()["name"].toString(), "test head");

  // 45 degrees at 0.9 a step is 50 steps, which the moved message reports.
  watcher.publish(t.move(), R"({"axis": "tilt", "degrees": 45})");
  // The test waits for the move to start first, so the later wait for "not moving" sees this move
  // end, not the rest before it.
  ASSERT_TRUE(watcher.waitFor([&] { return Motion(watcher, t)["vertical"].toObject()["moving"].toBool(); }));
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.moved()).size() == 1; }));
  const Received moved = watcher.on(t.moved())[0];
  EXPECT_FALSE(moved.retain);
  EXPECT_EQ(Json(moved.payload)["axis"].toString(), "vertical");
  EXPECT_EQ(Json(moved.payload)["name"].toString(), "tilt");
  EXPECT_EQ(Json(moved.payload)["steps"].toDouble(), 50);
  EXPECT_EQ(Json(moved.payload)["degrees"].toDouble(), 45);
  ASSERT_TRUE(watcher.waitFor([&] { return !Motion(watcher, t)["vertical"].toObject()["moving"].toBool(); }));
  EXPECT_EQ(Motion(watcher, t)["vertical"].toObject()["degrees"].toDouble(), 45);
  EXPECT_TRUE(Motion(watcher, t)["energized"].toBool());

  // The angle number's command topic: degrees, cut to the limit.
  watcher.publish(t.moveAxis("horizontal"), " -120 ");
  // -120 degrees is past the -90 limit, so the move stops at -90 degrees, which is -100 steps. The
  // spaces around the number are accepted.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.moved()).size() == 2; }));
  EXPECT_EQ(Json(watcher.on(t.moved())[1].payload)["degrees"].toDouble(), -90);

  // STOP: the axis ramps down, arrives where it stands, the coils go off.
  watcher.publish(t.moveAxis("tilt"), "720");
  // 720 degrees is 800 steps on the unlimited axis. Waiting until it passes 90 makes STOP land in
  // the middle of the move.
  ASSERT_TRUE(
      watcher.waitFor([&] { return Motion(watcher, t)["vertical"].toObject()["degrees"].toDouble() > 90; }));
  watcher.publish(t.stop(), "stop");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.moved()).size() == 3; }));
  const double stood = Json(watcher.on(t.moved())[2].payload)["degrees"].toDouble();
  EXPECT_LT(stood, 720);
  ASSERT_TRUE(watcher.waitFor([&] { return !Motion(watcher, t)["energized"].toBool(); }));
  // After a stop, the target is where the axis came to rest, not the 720 it was sent toward.
  EXPECT_EQ(Motion(watcher, t)["vertical"].toObject()["target"].toObject()["degrees"].toDouble(), stood);
  RunEventsFor(0.3);
  EXPECT_EQ(watcher.on(t.moved()).size(), 3u);  // One per arrival, nothing more.
  // A late watcher finds the final status retained, and no arrival.
  BrokerWatcher late(broker.port(), t.base + "#");
  ASSERT_TRUE(late.waitFor([&] { return late.last(t.motion()).has_value(); }));
  EXPECT_TRUE(late.last(t.motion())->retain);
  EXPECT_EQ(Json(late.last(t.motion())->payload)["vertical"].toObject()["degrees"].toDouble(), stood);
  // Moved messages are published without retain, so a late subscriber gets none of them.
  EXPECT_FALSE(late.last(t.moved()).has_value());

  // Refusals say why on the error topic and move nothing.
  const struct {
    std::string topic, payload, says;
  } refused[] = {
      {t.move(), R"({"axis": "roll", "degrees": 1})", "no axis is named \"roll\""},
      {t.move(), R"({"axis": "tilt", "degrees": 1, "steps": 2})", "not both"},
      {t.move(), R"({"axis": "tilt", "degrees": "1"})", "\"degrees\" must be a number"},
      {t.move(), R"({"axis": "tilt", "degrees": 1, "speed": 0})", "above 0"},
      {t.move(), "[1]", "want a JSON object"},
      {t.moveAxis("vertical"), "up", "want a number of degrees"},
      {t.moveAxis("roll"), "5", "no axis is named \"roll\""},
  };
  for (const auto& r : refused) watcher.publish(r.topic, r.payload);
  // Errors are compared by index, so the test expects them in the order the refusals were
  // published.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.error()).size() == std::size(refused); }));
  const auto errors = watcher.on(t.error());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const QJsonObject error = Json(errors[i].payload);
    EXPECT_EQ(error["topic"].toString().toStdString(), refused[i].topic);
    EXPECT_NE(error["reason"].toString().toStdString().find(refused[i].says), std::string::npos)
        << error["reason"].toString().toStdString();
  }
  // Still three: none of the refusals moved an axis.
  EXPECT_EQ(watcher.on(t.moved()).size(), 3u);
}

TEST(MqttMotion, RetainedMotionCommandsAreNeverRunButAnsweredAndCleared) {
  TestBroker broker;
  const MqttTopics t("m1");
  {
    // Subscribes to a topic nothing uses, so the setter receives none of its own messages. Its
    // scope ends before the mount starts, and RunEventsFor gives the broker time to store the four
    // commands.
    BrokerWatcher setter(broker.port(), "nothing/#");
    for (const std::string& topic : {t.move(), t.moveAxis("vertical"), t.moveAxis("tilt"), t.stop()})
      setter.publish(topic, topic == t.move() ? R"({"axis": "pan", "degrees": 30})" : "30", /*retain=*/true);
    RunEventsFor(0.3);
  }
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  EngineMount mount(broker, "m1");
  // One refusal for each of the four topics, including stop.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.error()).size() == 4; }));
  for (const Received& error : watcher.on(t.error()))
    EXPECT_NE(Json(error.payload)["reason"].toString().indexOf("is not run"), -1);
  RunEventsFor(0.5);
  EXPECT_TRUE(watcher.on(t.moved()).empty());
  // Both targets stay at step 0: none of the retained moves was run.
  EXPECT_EQ(Motion(watcher, t)["vertical"].toObject()["target"].toObject()["steps"].toDouble(), 0);
  EXPECT_EQ(Motion(watcher, t)["horizontal"].toObject()["target"].toObject()["steps"].toDouble(), 0);
  // Gone from the broker: a late watcher finds none of them.
  BrokerWatcher late(broker.port(), t.base + "#");
  // A retained message would arrive right after the subscription, so half a second of silence
  // means the broker holds none.
  RunEventsFor(0.5);
  for (const std::string& topic : {t.move(), t.moveAxis("vertical"), t.moveAxis("tilt"), t.stop()})
    EXPECT_FALSE(late.last(topic).has_value()) << topic;
}

TEST(MqttMotion, EachAxisAngleIsANumberInDegreesWithTheProfilesLimits) {
  TestBroker broker;
  EngineMount mount(broker, "m1");
  // Watches only the discovery configs of number entities.
  BrokerWatcher watcher(broker.port(), "homeassistant/number/#");
  const std::string prefix = "homeassistant/number/m1_";
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.last(prefix + "vertical_degrees/config").has_value(); }));
  const struct {
    const char* object;
    const char* name;
    double min, max;
  } numbers[] = {
      {"horizontal_degrees", "Pan angle", -90, 90},
      // No limit in the profile: the reach of the step count.
      {"vertical_degrees", "Tilt angle", -32768 * 0.9, 32767 * 0.9},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.object);
    const auto config = watcher.last(prefix + n.object + "/config");
    ASSERT_TRUE(config);
    const QJsonObject number = Json(config->payload);
    EXPECT_EQ(number["name"].toString(), n.name);
    EXPECT_EQ(number["unit_of_measurement"].toString(), QString::fromUtf8("°"));
    EXPECT_DOUBLE_EQ(number["min"].toDouble(), n.min);
    EXPECT_DOUBLE_EQ(number["max"].toDouble(), n.max);
    EXPECT_EQ(number["step"].toDouble(), 0.9);
    ASSERT_TRUE(number["retain"].isBool());
    // The number must send its commands without retain, since retained motion commands are
    // refused, as the previous test shows.
    EXPECT_FALSE(number["retain"].toBool());
    EXPECT_EQ(number["state_topic"].toString().toStdString(), mount.topics.motion());
    // The axis is the part of the object name before the underscore, e.g. "horizontal_degrees"
    // gives "horizontal".
    const std::string axis = std::string(n.object).substr(0, std::string(n.object).find('_'));
    EXPECT_EQ(number["command_topic"].toString().toStdString(), mount.topics.moveAxis(axis));
    EXPECT_EQ(number["value_template"].toString().toStdString(), "{{ value_json." + axis + ".degrees }}");
  }
}

}  // namespace
