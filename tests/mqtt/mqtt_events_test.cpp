// Commands are events, never state: a command left retained on the broker is
// not run when the mount starts or reconnects (the mount would move by
// itself), it is answered once on `error` and cleared from the broker.
// The rule alone, then through a real mosquitto broker with the fake panel in
// this process.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>

#include "mqtt/mqtt_commands.h"
#include "tests/mqtt/broker_watcher.h"
#include "tests/mqtt/fake_panel.h"
#include "tests/mqtt/tcp_relay.h"
#include "tests/mqtt/test_broker.h"
#include "tests/mqtt/test_mount.h"

namespace {

struct RetainedCommand {
  std::string topic, payload;
};

const MqttTopics kTopics("m1");
// Every kind of command; set/txt_HB is under the set/+ filter only, so the
// mount cannot clear it at connect and clears it as it arrives.
const RetainedCommand kCommands[] = {
    {kTopics.click(), "cmd_B"},
    {kTopics.set("txt_command_v"), "7"},
    {kTopics.set("txt_command_h"), "-3"},
    {kTopics.type(), R"({"name": "txt_VB", "text": "9"})"},
    {kTopics.stateGet(), "position_actual_V"},
    {kTopics.set("txt_HB"), "5"},
};

// Publishes a retained command and waits for the broker to pass it back:
// it has then stored it.
void LeaveRetained(BrokerWatcher& watcher, const RetainedCommand& command) {
  const std::size_t before = watcher.on(command.topic).size();
  watcher.publish(command.topic, command.payload, /*retain=*/true);
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(command.topic).size() > before; }));
}

// Whether a client subscribing now gets a retained message on `topic`: the
// broker sends retained messages right after acknowledging the subscription.
bool RetainedOnBroker(const TestBroker& broker, const std::string& topic) {
  BrokerWatcher late(broker.port(), topic);
  late.waitFor([&] { return late.last(topic).has_value(); }, 0.5);
  const auto found = late.last(topic);
  return found && found->retain && !found->payload.empty();
}

// Nothing ran: no port write (the fake panel writes the port on every tick
// while energized), the axes at rest at 0, every other element as it starts.
void ExpectUntouched(const FakePanel& panel) {
  EXPECT_EQ(panel.portWrites(), 0);
  const FakePanel fresh;
  const auto before = fresh.panel(), after = panel.panel();
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool axis = before[i].name == "txt_actual_h" || before[i].name == "txt_actual_v";
    EXPECT_EQ(after[i].text, axis ? "0" : before[i].text) << after[i].name;
    EXPECT_EQ(after[i].back, before[i].back) << after[i].name;
  }
}

std::string Member(const Received& answer, const char* name) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(answer.payload))
      .object()
      .value(name)
      .toString()
      .toStdString();
}

// The refusal of a retained command on `topic`.
void ExpectRetainedRefusal(const Received& answer, const std::string& topic) {
  EXPECT_FALSE(answer.retain);
  EXPECT_EQ(Member(answer, "topic"), topic);
  const std::string reason = Member(answer, "reason");
  EXPECT_NE(reason.find(topic), std::string::npos) << reason;
  EXPECT_NE(reason.find("without the retain flag"), std::string::npos) << reason;
}

TEST(MqttCommandEvents, ARetainedCommandIsAnsweredAndClearedAndAnEmptyOneIgnored) {
  for (const RetainedCommand& command : kCommands) {
    SCOPED_TRACE(command.topic + " " + command.payload);
    FakePanel panel;
    const auto answers = RunCommand(panel, kTopics, {command.topic, command.payload, true});
    ASSERT_EQ(answers.size(), 2u);
    // Cleared: an empty retained message on the same topic, before the answer.
    EXPECT_EQ(answers[0].topic, command.topic);
    EXPECT_EQ(answers[0].payload, "");
    EXPECT_TRUE(answers[0].retain);
    EXPECT_EQ(answers[1].topic, kTopics.error());
    ExpectRetainedRefusal({answers[1].topic, answers[1].payload, answers[1].retain, {}}, command.topic);
    // Empty payloads (clearings, ours coming back included), retained or not.
    for (const bool retain : {false, true})
      EXPECT_TRUE(RunCommand(panel, kTopics, {command.topic, "", retain}).empty());
    RunEventsFor(0.2);
    ExpectUntouched(panel);
  }
  // The same command without the flag runs.
  FakePanel panel;
  EXPECT_TRUE(RunCommand(panel, kTopics, {kTopics.click(), "cmd_B", false}).empty());
  EXPECT_EQ(panel.show("txt_command_v")->text, "50");
}

TEST(MqttCommandEvents, ARetainedCommandFoundAtStartIsAnsweredOnceClearedAndNotRun) {
  for (const RetainedCommand& command : kCommands) {
    SCOPED_TRACE(command.topic + " " + command.payload);
    TestBroker broker;
    BrokerWatcher watcher(broker.port(), "stepper-panel/#");
    ASSERT_NO_FATAL_FAILURE(LeaveRetained(watcher, command));
    ASSERT_TRUE(RetainedOnBroker(broker, command.topic));

    Mount mount({"--mqtt", broker.url(), "--mqtt-id", "m1"});
    ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount) && watcher.last(kTopics.error()); }));
    RunEventsFor(1.0);  // Twenty step ticks: a move would be well on its way.
    ExpectUntouched(mount.panel);
    const auto errors = watcher.on(kTopics.error());
    ASSERT_EQ(errors.size(), 1u);
    ExpectRetainedRefusal(errors.front(), command.topic);
    EXPECT_FALSE(watcher.last(kTopics.state("position_actual_V")));
    EXPECT_FALSE(RetainedOnBroker(broker, command.topic));
    EXPECT_TRUE(mount.log.empty()) << mount.log.front();
  }
}

TEST(MqttCommandEvents, RetainedCommandsLeftWhileTheLineWasDownAreNotRunAtTheReconnect) {
  TestBroker broker;
  TcpRelay relay(broker.port());
  Mount mount({"--mqtt", relay.url(), "--mqtt-id", "m1"});
  BrokerWatcher watcher(broker.port(), "stepper-panel/#");
  ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }));
  // A round trip: the mount has read the broker's acknowledgements of its
  // connect-time messages. (Unacknowledged ones, the library sends again at
  // the reconnect, before the mount subscribes: its clearing of the command
  // topics would then remove the commands below unanswered.)
  watcher.publish(kTopics.stateGet(), "energy");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.last(kTopics.state("energy")).has_value(); }));
  // The line drops (the broker says so with the mount's will) and stays
  // down while commands are left retained for the mount.
  const auto reconnect = [&](const std::function<void()>& meanwhile) {
    relay.setDown(true);
    ASSERT_TRUE(watcher.waitFor([&] { return !Online(watcher, mount); }));
    meanwhile();
    relay.setDown(false);
    ASSERT_TRUE(watcher.waitFor([&] { return Online(watcher, mount); }, 40));
  };
  ASSERT_NO_FATAL_FAILURE(reconnect([&] {
    for (const RetainedCommand& command : kCommands) {
      ASSERT_NO_FATAL_FAILURE(LeaveRetained(watcher, command));
      ASSERT_TRUE(RetainedOnBroker(broker, command.topic));
    }
  }));
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.on(kTopics.error()).size() >= std::size(kCommands); }));
  RunEventsFor(1.0);
  ExpectUntouched(mount.panel);
  // One answer each, in the broker's order of its store.
  const auto errors = watcher.on(kTopics.error());
  ASSERT_EQ(errors.size(), std::size(kCommands));
  for (const RetainedCommand& command : kCommands) {
    SCOPED_TRACE(command.topic);
    const auto answer = std::find_if(errors.begin(), errors.end(), [&](const Received& error) {
      return Member(error, "topic") == command.topic;
    });
    ASSERT_NE(answer, errors.end());
    ExpectRetainedRefusal(*answer, command.topic);
    EXPECT_FALSE(RetainedOnBroker(broker, command.topic));
  }

  // Answered once: the next reconnect finds nothing left to refuse.
  ASSERT_NO_FATAL_FAILURE(reconnect([] {}));
  RunEventsFor(0.5);
  EXPECT_EQ(watcher.on(kTopics.error()).size(), std::size(kCommands));
  // The mount said it lost the broker and had it again, twice; nothing more.
  EXPECT_EQ(mount.log.size(), 4u);

  // A command published now is an event for now, and runs.
  watcher.publish(kTopics.click(), "cmd_B");
  ASSERT_TRUE(watcher.waitFor([&] { return watcher.lastText(mount.element("txt_actual_v")) == "50"; }));
}

}  // namespace
