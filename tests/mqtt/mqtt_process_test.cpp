// Mounts in processes of their own (the real program, headless) on one real
// broker: availability when a process is killed
// or stopped, commands reaching only their mount, the fatal error before the
// end, a mount under the 28BYJ-48 profile moving in degrees, and twenty
// mounts each running an automation at once.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>

#include "mqtt/mqtt_topics.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/test_broker.h"

namespace {

// Each id gets its own state file and log in the broker's folder, so mounts never share state.
// Extra arguments go after the common ones.
std::unique_ptr<ChildProcess> StartMount(const TestBroker& broker, const std::string& id,
                                         std::vector<std::string> extra = {}) {
  // Each mount keeps its own state, in the test's folder.
  std::vector<std::string> argv{
      PANEL_PROGRAM, "--headless", "--mqtt",  broker.url(),
      "--mqtt-id",   id,           "--state", broker.dir() + "/" + id + ".state.json"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return std::make_unique<ChildProcess>(argv, broker.dir() + "/" + id + ".log");
}

// Empty until the watcher has seen a status for that id.
std::string Status(const BrokerWatcher& watcher, const std::string& id) {
  const auto status = watcher.last(MqttTopics(id).status());
  return status ? status->payload : std::string{};
}

TEST(MqttProcesses, KilledMountGoesOfflineThroughTheWillAndAStoppedOneSaysSoItself) {
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "stepper-panel/+/status");
  auto killed = StartMount(broker, "m1");
  auto stopped = StartMount(broker, "m2");
  ASSERT_TRUE(watcher.waitFor(
      [&] { return Status(watcher, "m1") == "online" && Status(watcher, "m2") == "online"; }));

  killed->signal(SIGKILL);
  // Death by SIGKILL is expected as 128 plus the signal number.
  EXPECT_EQ(killed->wait(10), 128 + SIGKILL);
  // The killed process could not publish anything, so "offline" can only come from the will the
  // broker sends.
  ASSERT_TRUE(watcher.waitFor([&] { return Status(watcher, "m1") == "offline"; }));
  EXPECT_EQ(Status(watcher, "m2"), "online");

  stopped->signal(SIGTERM);
  // SIGTERM is expected to end the program normally, with exit code 0.
  EXPECT_EQ(stopped->wait(10), 0);
  ASSERT_TRUE(watcher.waitFor([&] { return Status(watcher, "m2") == "offline"; }));
  // The broker saw m2 say goodbye (no will needed) and m1 simply vanish.
  EXPECT_TRUE(watcher.waitFor([&] {
    return broker.log().find("Client stepper-panel-m2 disconnected.") != std::string::npos;
  })) << broker.log();
  // m1's connection just dropped, so the broker never logs a disconnect for it.
  EXPECT_EQ(broker.log().find("Client stepper-panel-m1 disconnected."), std::string::npos) << broker.log();
  // Both stay offline for anyone who asks later.
  BrokerWatcher late(broker.port(), "stepper-panel/+/status");
  // Both statuses are retained, so a new subscriber gets them right away.
  ASSERT_TRUE(late.waitFor([&] { return !Status(late, "m1").empty() && !Status(late, "m2").empty(); }));
  EXPECT_EQ(Status(late, "m1"), "offline");
  EXPECT_EQ(Status(late, "m2"), "offline");
}

TEST(MqttProcesses, ACommandToOneMountMovesOnlyThatMount) {
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  auto m1 = StartMount(broker, "m1");
  auto m2 = StartMount(broker, "m2");
  ASSERT_TRUE(watcher.waitFor(
      [&] { return Status(watcher, "m1") == "online" && Status(watcher, "m2") == "online"; }));
  // The same click that brings the first mount's vertical axis to 50.
  watcher.publish(MqttTopics("m1").click(), "cmd_B");
  ASSERT_TRUE(
      watcher.waitFor([&] { return watcher.lastText(MqttTopics("m1").element("txt_actual_v")) == "50"; }));
  EXPECT_EQ(watcher.lastText(MqttTopics("m2").element("txt_actual_v")), "0");
  EXPECT_EQ(watcher.lastText(MqttTopics("m2").element("cmd_POWER_IND")), "Power OFF");
  EXPECT_EQ(watcher.lastText(MqttTopics("m1").element("cmd_POWER_IND")), "POWER ON");
}

// The simulated port is given a write failure. The move started by the click then ends the program
// with code 1, after it has published the error.
TEST(MqttProcesses, TheFatalErrorIsPublishedBeforeTheProgramEnds) {
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  auto mount = StartMount(broker, "m1", {"--port", "sim:fail-write=5"});
  ASSERT_TRUE(watcher.waitFor([&] { return Status(watcher, "m1") == "online"; }));
  watcher.publish(MqttTopics("m1").click(), "cmd_B");
  EXPECT_EQ(mount->wait(20), 1);
  ASSERT_TRUE(watcher.waitFor([&] { return Status(watcher, "m1") == "offline"; }));
  const auto error = watcher.last(MqttTopics("m1").error());
  ASSERT_TRUE(error);
  const QJsonObject fatal = QJsonDocument::fromJson(QByteArray::fromStdString(error->payload)).object();
  // The published error is marked fatal and carries the number 999.
  EXPECT_TRUE(fatal.value("fatal").toBool());
  EXPECT_EQ(fatal.value("number").toInt(), 999);
}

TEST(MqttProcesses, AProfiledMountOffersItsAnglesAndMovesInDegrees) {
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "#");
  auto mount = StartMount(broker, "m1", {"--mount", PROFILE_28BYJ_48});
  const MqttTopics t("m1");
  const auto config = [&](const std::string& object) {
    const auto found = watcher.last("homeassistant/number/m1_" + object + "/config");
    return found ? QJsonDocument::fromJson(QByteArray::fromStdString(found->payload)).object()
                 : QJsonObject{};
  };
  ASSERT_TRUE(
      watcher.waitFor([&] { return !config("vertical_degrees").isEmpty() && watcher.last(t.motion()); }));
  // The profile's limits, in whole steps of 360/4096 degrees.
  constexpr double kStep = 360.0 / 4096;
  const QJsonObject pan = config("horizontal_degrees"), tilt = config("vertical_degrees");
  EXPECT_EQ(pan.value("name").toString(), "Pan angle");
  EXPECT_NEAR(pan.value("min").toDouble(), -170, kStep);
  EXPECT_NEAR(pan.value("max").toDouble(), 170, kStep);
  EXPECT_NEAR(tilt.value("min").toDouble(), -30, kStep);
  EXPECT_NEAR(tilt.value("max").toDouble(), 90, kStep);
  EXPECT_EQ(tilt.value("unit_of_measurement").toString(), QString::fromUtf8("°"));
  // The fallback of true makes a missing "retain" fail too.
  EXPECT_FALSE(tilt.value("retain").toBool(true));

  watcher.publish(tilt.value("command_topic").toString().toStdString(), "30");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.last(t.moved()).has_value(); }));
  const QJsonObject moved =
      QJsonDocument::fromJson(QByteArray::fromStdString(watcher.last(t.moved())->payload)).object();
  EXPECT_EQ(moved.value("name").toString(), "tilt");
  // 30 degrees / (360/4096) = 341.33, rounded to 341 steps. That is 341 × 360 / 4096 ≈ 29.97
  // degrees, within one step of 30.
  EXPECT_EQ(moved.value("steps").toDouble(), 341);
  EXPECT_NEAR(moved.value("degrees").toDouble(), 30, kStep);
  const auto atRest = [&] {
    const QJsonObject motion =
        QJsonDocument::fromJson(QByteArray::fromStdString(watcher.last(t.motion())->payload)).object();
    return !motion.value("vertical").toObject().value("moving").toBool() &&
           motion.value("vertical").toObject().value("steps").toDouble() == 341;
  };
  EXPECT_TRUE(watcher.waitFor(atRest));
  mount->signal(SIGTERM);
  EXPECT_EQ(mount->wait(20), 0);
}

TEST(MqttProcesses, TwentyMountsRunAnAutomationEachAndEveryFinalStateArrivesWithinTheRateLimit) {
  constexpr int kMounts = 20;
  TestBroker broker;
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  std::vector<std::unique_ptr<ChildProcess>> mounts;
  const auto id = [](int i) { return "load" + std::to_string(i); };
  for (int i = 0; i < kMounts; ++i) mounts.push_back(StartMount(broker, id(i)));
  // Twenty processes connecting at once get up to 60 seconds.
  ASSERT_TRUE(watcher.waitFor(
      [&] {
        for (int i = 0; i < kMounts; ++i)
          if (Status(watcher, id(i)) != "online") return false;
        return true;
      },
      60));
  RunEventsFor(0.5);  // Let the connect-time republish settle before counting.

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMounts; ++i) {
    const MqttTopics topics(id(i));
    // Each mount parks at its own height, so a final state cannot be another's.
    watcher.publish(topics.type(), R"({"name": "txt_VD", "text": ")" + std::to_string(i + 1) + "\"}");
    // One cycle of the automation, after which each mount should end with its vertical axis at its
    // own height and horizontal at 0.
    watcher.publish(topics.type(), R"({"name": "txt_CYCLE", "text": "1"})");
    watcher.publish(topics.click(), "cmd_AUTO");
  }
  const auto finished = [&](int i) {
    const MqttTopics topics(id(i));
    return watcher.lastText(topics.element("txt_AUTO")) == "1" &&
           watcher.lastText(topics.element("txt_actual_v")) == std::to_string(i + 1) &&
           watcher.lastText(topics.element("txt_actual_h")) == "0";
  };
  // Each mount is checked separately before the assert, so a failure names every mount that did
  // not finish.
  const bool allFinished = watcher.waitFor(
      [&] {
        for (int i = 0; i < kMounts; ++i)
          if (!finished(i)) return false;
        return true;
      },
      120);
  const auto end = std::chrono::steady_clock::now();
  for (int i = 0; i < kMounts; ++i) EXPECT_TRUE(finished(i)) << id(i);
  ASSERT_TRUE(allFinished);

  // Per element, no more updates than one per 100 ms over the run (+2: the
  // windows at either end).
  const double windows = std::chrono::duration<double>(end - start).count() / 0.1;
  std::map<std::string, int> perTopic;
  int total = 0;
  for (const Received& received : watcher.all()) {
    // Only live element updates sent after the commands are counted. Retained copies, updates from
    // before the start and other topics are skipped.
    if (received.at < start || received.retain || received.topic.find("/element/") == std::string::npos)
      continue;
    ++perTopic[received.topic];
    ++total;
  }
  for (const auto& [topic, count] : perTopic) EXPECT_LE(count, windows + 2) << topic;
  std::cout << "20 mounts: " << total << " element updates in "
            << std::chrono::duration<double>(end - start).count() << " s\n";
  // All twenty are signalled first and then waited for, so they shut down in parallel.
  for (auto& mount : mounts) mount->signal(SIGTERM);
  for (auto& mount : mounts) EXPECT_EQ(mount->wait(20), 0);
}

}  // namespace
