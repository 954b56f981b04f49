// The MQTT client in this process, serving the fake panel through a real
// mosquitto broker: commands in, element states and discovery out, refusals,
// the broker going away and coming back, logins and TLS.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "mqtt/mqtt_client.h"
#include "mqtt/mqtt_settings.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/fake_panel.h"
#include "tests/mqtt/test_broker.h"
#include "tests/mqtt/test_mount.h"

namespace {

// A payload that is not a JSON object gives an empty object, so later value() lookups yield empty
// or zero values and the expectation fails cleanly.
QJsonObject Json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// Two mounts share one broker, but only m1 publishes discovery, so all 24 retained configs must
// carry m1 in their topics.
TEST(MqttBroker, DiscoveryConfigsAreRetainedAndDiscoveryCanBeTurnedOff) {
  TestBroker broker;
  Mount with({"--mqtt", broker.url(), "--mqtt-id", "m1"});
  Mount without({"--mqtt", broker.url(), "--mqtt-id", "m2", "--no-mqtt-discovery"});
  BrokerWatcher status(broker.port(), "stepper-panel/+/status");
  // Both mounts are online before the late watcher subscribes, so their configs are already in the
  // broker's store when it connects.
  ASSERT_TRUE(status.waitFor([&] { return Online(status, with) && Online(status, without); }));
  // A watcher that comes later gets the configs from the broker's store.
  BrokerWatcher late(broker.port(), "homeassistant/#");
  ASSERT_TRUE(late.waitFor([&] { return late.all().size() >= 24; }));
  // Extra time, so that a 25th config, if one were sent, would arrive before the exact count is
  // checked.
  RunEventsFor(0.3);
  const auto configs = late.all();
  EXPECT_EQ(configs.size(), 24u);
  for (const Received& config : configs) {
    SCOPED_TRACE(config.topic);
    EXPECT_TRUE(config.retain);
    EXPECT_NE(config.topic.find("/m1_"), std::string::npos);
    const QJsonObject object = Json(config.payload);
    EXPECT_TRUE(object.contains("unique_id"));
    // Each config's availability topic is m1's own status topic.
    EXPECT_EQ(object.value("availability_topic").toString().toStdString(), with.topics->status());
  }
}

TEST(MqttBroker, ClickTypeAndNumberMoveTheMountAndTheFinalStateIsRetained) {
  TestBroker broker;
  Mount mount({"--mqtt", broker.url(), "--mqtt-id", "m1"});
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));

  // From zero, cmd_B sends the vertical axis to 50 and the horizontal to 2, which takes 50 ticks
  // of 50 ms.
  watcher.publish(mount.topics->click(), "cmd_B");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "50"; }));
  EXPECT_EQ(watcher.lastText(mount.element("txt_actual_h")), "2");
  EXPECT_EQ(watcher.lastText(mount.element("cmd_POWER_IND")), "POWER ON");
  // Coalesced: far fewer updates than the 50 step ticks of the move.
  EXPECT_LT(watcher.on(mount.element("txt_actual_v")).size(), 40u);

  // Typed into target B's field, then Target B.
  watcher.publish(mount.topics->type(), R"({"name": "txt_HB", "text": "-7"})");
  // The click follows the typing, so target B reads -7 from txt_HB and moves the horizontal axis
  // there.
  watcher.publish(mount.topics->click(), "cmd_B");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_h")) == "-7"; }));

  // The vertical number entity: types the field and presses its axis button.
  watcher.publish(mount.topics->set("txt_command_v"), "12");
  // Setting txt_command_v both fills the field and presses cmd_V, so the axis moves to 12.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "12"; }));
  EXPECT_EQ(watcher.lastText(mount.element("txt_command_v")), "12");
  // Surrounding spaces are accepted, and the horizontal axis reaches 3.
  watcher.publish(mount.topics->set("txt_command_h"), " 3 ");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_h")) == "3"; }));

  // state/get answers on state/NAME.
  watcher.publish(mount.topics->stateGet(), "position_actual_V");
  ASSERT_TRUE(
      watcher.waitFor([&] { return watcher.last(mount.topics->state("position_actual_V")).has_value(); }));
  EXPECT_EQ(Json(watcher.last(mount.topics->state("position_actual_V"))->payload).value("value").toString(),
            "12");

  // A late watcher finds the final state retained.
  BrokerWatcher late(broker.port(), mount.element("txt_actual_v"));
  ASSERT_TRUE(late.waitFor([&] { return late.last(mount.element("txt_actual_v")).has_value(); }));
  EXPECT_TRUE(late.last(mount.element("txt_actual_v"))->retain);
  EXPECT_EQ(late.lastText(mount.element("txt_actual_v")), "12");
}

TEST(MqttBroker, BadPayloadsAreAnsweredOnErrorAndChangeNothing) {
  TestBroker broker;
  Mount mount({"--mqtt", broker.url(), "--mqtt-id", "m1"});
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));
  const MqttTopics& t = *mount.topics;
  struct Case {
    std::string topic, payload, reason;
  };
  // Each case must draw exactly one answer on the error topic, naming the topic it came in on and
  // containing the reason text.
  const Case cases[] = {
      {t.click(), "cmd_NOPE", "unknown element"},
      {t.click(), "txt_HA", "cannot be clicked"},
      {t.type(), "txt_HB=9", "bad JSON"},
      {t.type(), R"({"name": "txt_HB", "text": 9})", "must both be strings"},
      {t.type(), R"({"name": "txt_NOPE", "text": "9"})", "unknown element"},
      {t.type(), R"({"name": "cmd_B", "text": "9"})", "not an entry field"},
      {t.stateGet(), "no_such_variable", "unknown state variable"},
      {t.set("txt_command_v"), "twelve", "want a number"},
      {t.set("txt_HB"), "5", "no such command topic"},
      {t.click(), std::string(70000, 'x'), "over the limit"},
      {t.click(), "cmd_\xFF\xFE", "not UTF-8"},
      {t.type(), "{\"name\": \"txt_HB\", \"text\": \"\xC3\"}", "not UTF-8"},
  };
  // A snapshot of every element, compared once all the refusals have been answered.
  const auto before = mount.panel.panel();
  // An empty payload is how a retained message is cleared (the mount clears
  // its own command topics at each connect and gets those back): nothing to
  // do and nothing to answer. The refusal that follows is the first answer.
  for (const std::string& topic : {t.click(), t.type(), t.stateGet(), t.set("txt_command_v"), t.set("x")})
    watcher.publish(topic, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic + " " + c.payload.substr(0, 40));
    // Counting before publishing tells this answer apart from the earlier ones.
    const std::size_t errors = watcher.on(t.error()).size();
    watcher.publish(c.topic, c.payload);
    ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(t.error()).size() > errors; }));
    const QJsonObject answer = Json(watcher.on(t.error()).back().payload);
    EXPECT_EQ(answer.value("topic").toString().toStdString(), c.topic);
    EXPECT_NE(answer.value("reason").toString().toStdString().find(c.reason), std::string::npos)
        << answer.value("reason").toString().toStdString();
  }
  // Exactly one answer per case, which shows that the empty payloads published above drew none.
  EXPECT_EQ(watcher.on(t.error()).size(), std::size(cases));
  // Lets any late answer or change arrive before the comparison.
  RunEventsFor(0.3);
  const auto after = mount.panel.panel();
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].name == "txt_actual_h" || before[i].name == "txt_actual_v")
      continue;  // Rewritten every tick.
    EXPECT_EQ(before[i].text, after[i].text) << before[i].name;
    EXPECT_EQ(before[i].back, after[i].back) << before[i].name;
  }
  // Still connected, never dropped: a good command works.
  EXPECT_TRUE(mount.log.empty()) << mount.log.front();
  // Still connected and still working: a good command takes effect.
  watcher.publish(t.click(), "cmd_ENERGIZE");
  ASSERT_TRUE(
      watcher.waitFor([&] { return watcher.lastText(mount.element("cmd_POWER_IND")) == "POWER ON"; }));
}

TEST(MqttBroker, RunsWithoutTheBrokerAndRepublishesAfterItComesBack) {
  auto broker = std::make_unique<TestBroker>();
  Mount mount({"--mqtt", broker->url(), "--mqtt-id", "m1"});
  // The port is kept so that watchers and the log text can use it after the broker restarts on the
  // same port.
  const int port = broker->port();
  {
    // The watcher is destroyed at the end of this scope, before the broker stops.
    BrokerWatcher watcher(port, "stepper-panel/#");
    ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));
    watcher.publish(mount.topics->click(), "cmd_B");
    ASSERT_TRUE(watcher.waitFor(
        [&] { return std::atoi(watcher.lastText(mount.element("txt_actual_v")).c_str()) >= 10; }));
  }
  // The broker goes away mid-move: the move goes on.
  broker->stop();
  // Read straight from the panel, since no broker carries the state now; a move already at 10 or
  // more finishes at 50.
  ASSERT_TRUE(WaitFor([&] { return mount.panel.show("txt_actual_v")->text == "50"; }));
  // The lost connection gives exactly one log line.
  EXPECT_EQ(mount.log.size(), 1u);
  EXPECT_NE(mount.log.front().find("lost the connection to the broker at 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << mount.log.front();
  RunEventsFor(1.5);  // Several attempts fail quietly.
  EXPECT_EQ(mount.log.size(), 1u);

  // Back, with an empty store: status and state are published anew.
  broker->start();
  BrokerWatcher watcher(port, "stepper-panel/#");
  // Allows 40 s for the retry attempts to reach the restarted broker.
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }, 40));
  // With the broker's store empty after the restart, these values can only come from the mount
  // publishing again.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "50"; }));
  EXPECT_EQ(watcher.lastText(mount.element("txt_actual_h")), "2");
  // One more log line, for the reconnect.
  ASSERT_EQ(mount.log.size(), 2u);
  EXPECT_NE(mount.log.back().find("connected to the broker at 127.0.0.1:" + std::to_string(port) + " again"),
            std::string::npos);
  // And commands work again.
  watcher.publish(mount.topics->click(), "cmd_C");
  // Target C moves the vertical axis to -50.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "-50"; }));
}

// A jog over MQTT is held by the panel's link: when the broker connection
// drops mid-jog, the jog ends at once rather than when its lease runs out.
TEST(MqttBroker, AJogEndsWhenTheBrokerConnectionDrops) {
  auto broker = std::make_unique<TestBroker>();
  Mount mount({"--mqtt", broker->url(), "--mqtt-id", "m1"});
  {
    BrokerWatcher watcher(broker->port(), "stepper-panel/#");
    ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));
    // The panel records the jog with client "mqtt" instead of running it.
    watcher.publish(mount.topics->jog(), R"({"axis": "vertical", "speed": -30})");
    ASSERT_TRUE(watcher.waitFor([&] { return !mount.panel.jogs.empty(); }));
    EXPECT_EQ(mount.panel.jogs[0].axis, "vertical");
    EXPECT_EQ(mount.panel.jogs[0].speed, -30);
    EXPECT_EQ(mount.panel.jogs[0].client, "mqtt");
    // With no speed, the request is refused on the error topic, and the refusal mentions speed.
    watcher.publish(mount.topics->jog(), R"({"axis": "vertical"})");
    ASSERT_TRUE(watcher.waitFor([&] { return watcher.last(mount.topics->error()).has_value(); }));
    const std::string refusal = watcher.last(mount.topics->error())->payload;
    EXPECT_NE(refusal.find("speed"), std::string::npos) << refusal;
  }
  // The watcher's disconnect ended no jog; only the mount's own broker link does.
  EXPECT_TRUE(mount.panel.jogsEnded.empty());
  broker->stop();
  ASSERT_TRUE(WaitFor([&] { return !mount.panel.jogsEnded.empty(); }));
  EXPECT_EQ(mount.panel.jogsEnded.front(), "mqtt");
}

TEST(MqttBroker, StartsWithoutTheBrokerSaysSoOnceAndConnectsWhenItAppears) {
  TestBroker broker;
  // Stopped at once, so its port is known but nothing is listening on it.
  broker.stop();
  // By name: the lookup runs off the event loop's thread.
  Mount mount({"--mqtt", "mqtt://localhost:" + std::to_string(broker.port()), "--mqtt-id", "m1"});
  // Clicked directly on the panel, not over MQTT; the move to 50 that it starts is published once
  // the mount connects.
  mount.panel.click("cmd_B");  // The panel works meanwhile.
  ASSERT_TRUE(WaitFor([&] { return !mount.log.empty(); }));
  // Repeated failed attempts during this time must add no log lines.
  RunEventsFor(1.5);
  ASSERT_EQ(mount.log.size(), 1u);
  EXPECT_NE(mount.log.front().find("cannot reach the broker at localhost:"), std::string::npos)
      << mount.log.front();
  broker.start();
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  // Allows 40 s for the retry attempts.
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }, 40));
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "50"; }));
  ASSERT_EQ(mount.log.size(), 2u);
  EXPECT_NE(mount.log.back().find("again"), std::string::npos) << mount.log.back();
}

TEST(MqttBroker, AFatalErrorIsPublishedAndTheMountGoesOffline) {
  TestBroker broker;
  Mount mount({"--mqtt", broker.url(), "--mqtt-id", "m1"});
  bool ended = false;
  // cmd_B energizes, and each tick then writes the port, so the fifth tick of the move fails.
  mount.panel.failAfterWrites = 5;
  mount.panel.onFatal = [&ended] { ended = true; };
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));
  watcher.publish(mount.topics->click(), "cmd_B");
  // An offline status follows the Fatal change.
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.last(mount.topics->status())->payload == "offline"; }));
  EXPECT_TRUE(ended);
  const auto error = watcher.last(mount.topics->error());
  ASSERT_TRUE(error);
  const QJsonObject fatal = Json(error->payload);
  EXPECT_TRUE(fatal.value("fatal").toBool());
  EXPECT_EQ(fatal.value("number").toInt(), 999);
  EXPECT_NE(fatal.value("message").toString().indexOf("Cannot write"), -1);
  // The clean disconnect, not the will: the broker saw a DISCONNECT (it logs
  // that after it has passed the last message on, so wait for the line).
  EXPECT_TRUE(watcher.waitFor([&] {
    // The exact client id shows that m1 sent a DISCONNECT.
    return broker.log().find("Client stepper-panel-m1 disconnected.") != std::string::npos;
  })) << broker.log();
}

TEST(MqttBroker, AWrongPasswordIsReportedOnceWithoutHammeringTheBroker) {
  TestBroker broker({.password = true});
  Mount wrong({"--mqtt", broker.url(), "--mqtt-id", "m1", "--mqtt-credentials",
               broker.credentialsFile(TestBroker::kUser, "wrong-password", 0600)});
  Mount right({"--mqtt", broker.url(), "--mqtt-id", "m2", "--mqtt-credentials",
               broker.credentialsFile(TestBroker::kUser, TestBroker::kPassword, 0600)});
  BrokerWatcher watcher(broker.port(), "stepper-panel/#", TestBroker::kUser, TestBroker::kPassword);
  // Waits until the right mount is online and the wrong one has logged its refusal.
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, right) && !wrong.log.empty(); }));
  // Two seconds, in which a client that retried quickly would have tried again.
  RunEventsFor(2.0);
  ASSERT_EQ(wrong.log.size(), 1u);
  EXPECT_NE(wrong.log.front().find("refused the login"), std::string::npos) << wrong.log.front();
  EXPECT_NE(wrong.log.front().find("--mqtt-credentials"), std::string::npos);
  // The log names the option but never the password.
  EXPECT_EQ(wrong.log.front().find("wrong-password"), std::string::npos);
  EXPECT_TRUE(right.log.empty());
  // One attempt only in that time (m1 is the only client refused).
  const std::string log = broker.log();
  std::size_t refusals = 0;
  // Counts every occurrence in the broker's log.
  for (auto at = log.find("not authorised"); at != std::string::npos; at = log.find("not authorised", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 1u) << log;
  // The refused mount never published a status.
  EXPECT_FALSE(watcher.last(wrong.topics->status()).has_value());
}

TEST(MqttBroker, CredentialsFilesReadableByOthersAreRefusedBeforeConnecting) {
  TestBroker broker({.password = true});
  // Files readable by the group, and files readable by others, are both refused.
  for (const unsigned mode : {0644u, 0640u, 0604u}) {
    std::vector<std::string> arguments{
        "--mqtt",
        broker.url(),
        "--mqtt-id",
        "m1",
        "--mqtt-credentials",
        broker.credentialsFile(TestBroker::kUser, TestBroker::kPassword, mode)};
    std::optional<MqttSettings> settings;
    std::string error;
    // The options parse fine; the file's mode is only checked in Create(), before any connection.
    ASSERT_TRUE(TakeMqttOptions(arguments, settings, error));
    FakePanel panel;
    EXPECT_EQ(MqttClient::Create(panel, *settings, error), nullptr);
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    // The error must not reveal the password.
    EXPECT_EQ(error.find(TestBroker::kPassword), std::string::npos) << error;
  }
}

TEST(MqttBroker, TlsWithTheTestAuthorityConnectsAndAStrangerAuthorityDoesNot) {
  TestBroker broker({.tls = true});
  TestBroker other({.tls = true});  // Only for its certificate authority.
  Mount trusted({"--mqtt", broker.tlsUrl(), "--mqtt-id", "m1", "--mqtt-ca", broker.caFile()});
  // m2 trusts the other broker's authority, so it cannot verify this broker's certificate.
  Mount stranger({"--mqtt", broker.tlsUrl(), "--mqtt-id", "m2", "--mqtt-ca", other.caFile()});
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, trusted) && !stranger.log.empty(); }));
  watcher.publish(trusted.topics->click(), "cmd_B");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(trusted.element("txt_actual_v")) == "50"; }));
  // The stranger never got far enough to publish a status.
  EXPECT_FALSE(watcher.last(stranger.topics->status()).has_value());
  EXPECT_NE(stranger.log.front().find("TLS"), std::string::npos) << stranger.log.front();
  EXPECT_TRUE(trusted.log.empty());
}

}  // namespace
