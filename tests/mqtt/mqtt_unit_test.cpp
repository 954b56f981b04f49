// The MQTT front-end's parts that need no broker: options, credentials,
// payload checks, coalescing and the discovery configs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "mqtt/discovery.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/mqtt_commands.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/payloads.h"
#include "mqtt/update_coalescer.h"
#include "tests/mqtt/fake_panel.h"

namespace {

// Splits a line at spaces into words and drops empty ones. The appended space flushes the last
// word, so "a  b" gives {"a","b"} and a line of blanks gives nothing. The discovery test uses it
// as well, on topics whose slashes were turned into spaces.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

TEST(MqttOptions, ParsesUrlsIdsAndFlagsAndLeavesOtherOptions) {
  struct Case {
    std::string line;
    std::string host;
    int port;
    bool tls;
    std::string id;
    bool discovery;
  };
  const Case cases[] = {
      {"--mqtt mqtt://broker.lan:1884 --mqtt-id m1", "broker.lan", 1884, false, "m1", true},
      {"--mqtt mqtt://10.0.0.2 --mqtt-id lab_Mount-2", "10.0.0.2", 1883, false, "lab_Mount-2", true},
      {"--mqtt mqtts://broker --mqtt-id a --mqtt-ca ca.pem", "broker", 8883, true, "a", true},
      {"--mqtt mqtt://[::1]:1999/ --mqtt-id a --no-mqtt-discovery", "::1", 1999, false, "a", false},
  };
  for (const Case& c : cases) {
    // Each case sits between "--port sim" and "--no-mount", so the test also checks that
    // TakeMqttOptions takes out only the MQTT options and their values.
    auto arguments = Split("--port sim " + c.line + " --no-mount");
    std::optional<MqttSettings> settings;
    std::string error;
    // An ASSERT failure returns from the whole test, so the cases after a failing one are not run.
    // The message carries the line and the parser's error.
    ASSERT_TRUE(TakeMqttOptions(arguments, settings, error)) << c.line << ": " << error;
    ASSERT_TRUE(settings) << c.line;
    EXPECT_EQ(settings->host, c.host) << c.line;
    EXPECT_EQ(settings->port, c.port) << c.line;
    EXPECT_EQ(settings->tls, c.tls) << c.line;
    EXPECT_EQ(settings->id, c.id) << c.line;
    EXPECT_EQ(settings->discovery, c.discovery) << c.line;
    // Comparing the whole remaining vector checks two things: the MQTT options were removed, and
    // the other arguments kept their order.
    EXPECT_EQ(arguments, (std::vector<std::string>{"--port", "sim", "--no-mount"})) << c.line;
  }
}

TEST(MqttOptions, RefusesMistakesWithTheReason) {
  // Each case pairs a command line with a fragment its error must contain. The match is by
  // substring, so the message may say more. Ports 0, 70000 and "12x" all fail on "port". An id of
  // 65 characters fails on the 1 to 64 length rule. Sub-options without --mqtt are refused, and so
  // is an option left without its value at the end of the line.
  const std::pair<std::string, std::string> cases[] = {
      {"--mqtt http://broker", "scheme"},
      {"--mqtt mqtt://", "host is missing"},
      {"--mqtt mqtt://broker:0", "port"},
      {"--mqtt mqtt://broker:70000", "port"},
      {"--mqtt mqtt://broker:12x", "port"},
      {"--mqtt mqtt://user@broker", "only a host and a port"},
      {"--mqtt mqtt://broker --mqtt-id a/b", "letters, digits"},
      {"--mqtt mqtt://broker --mqtt-id a+", "letters, digits"},
      {"--mqtt mqtt://broker --mqtt-id #", "letters, digits"},
      {"--mqtt mqtt://broker --mqtt-id " + std::string(65, 'a'), "1 to 64"},
      {"--mqtt mqtt://broker --mqtt-ca ca.pem", "mqtts://"},
      {"--mqtt-id m1", "needs --mqtt"},
      {"--no-mqtt-discovery", "needs --mqtt"},
      {"--mqtt", "needs a value"},
      {"--mqtt mqtt://broker --mqtt-credentials", "needs a value"},
  };
  for (const auto& [line, reason] : cases) {
    auto arguments = Split(line);
    std::optional<MqttSettings> settings;
    std::string error;
    // On failure only the return value and the error text are checked; settings is not inspected.
    EXPECT_FALSE(TakeMqttOptions(arguments, settings, error)) << line;
    EXPECT_NE(error.find(reason), std::string::npos) << line << " gave: " << error;
  }
}

TEST(MqttOptions, WithoutMqttNothingIsSetAndTheDefaultIdIsUsable) {
  auto arguments = Split("--port sim");
  std::optional<MqttSettings> settings;
  std::string error;
  ASSERT_TRUE(TakeMqttOptions(arguments, settings, error));
  // Success with settings left empty is how a command line without --mqtt is reported.
  EXPECT_FALSE(settings);
  // The default id must pass the same ValidMountId check as a given one. It is printed if it
  // fails.
  EXPECT_TRUE(ValidMountId(DefaultMountId())) << DefaultMountId();
}

// The fixture has one temporary path per process, and the pid in its name keeps parallel test runs
// apart. write truncates the file on each call, so every case reuses the same path. TearDown
// removes only that path.
class CredentialsFile : public ::testing::Test {
 protected:
  std::string write(const std::string& content, unsigned mode) {
    std::ofstream(path_, std::ios::trunc) << content;
    // The mode is set after the write because the ofstream creates the file under the process
    // umask. The chmod gives each case exactly the permission bits under test.
    chmod(path_.c_str(), mode);
    return path_;
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_ =
      (std::filesystem::temp_directory_path() / ("mqtt-credentials-" + std::to_string(getpid()))).string();
};

TEST_F(CredentialsFile, OwnerOnlyFilesAreReadAndOthersRefusedWithoutShowingTheSecret) {
  struct Case {
    std::string content;
    unsigned mode;
    bool accepted;
    std::string reason;
  };
  // Two files are accepted: owner read-write 0600 and read-only 0400. CRLF line ends are stripped.
  // Any group or other bit is refused with "chmod 600"; 0602 shows that an other-write bit alone
  // is enough. A file with a single line fails on its "second" line, and an empty first line fails
  // on the "first line".
  const Case cases[] = {
      {"mount\nsecret-word\n", 0600, true, ""},           {"mount\r\nsecret-word\r\n", 0400, true, ""},
      {"mount\nsecret-word\n", 0644, false, "chmod 600"}, {"mount\nsecret-word\n", 0640, false, "chmod 600"},
      {"mount\nsecret-word\n", 0602, false, "chmod 600"}, {"mount\n", 0600, false, "second"},
      {"\nsecret-word\n", 0600, false, "first line"},
  };
  for (const Case& c : cases) {
    std::string error;
    // write returns path_, so every case reads the file it has just rewritten.
    const auto credentials = ReadMqttCredentials(write(c.content, c.mode), error);
    // std::oct prints the mode in octal, so a failure shows 644 rather than its decimal value.
    EXPECT_EQ(credentials.has_value(), c.accepted) << std::oct << c.mode << " " << c.content;
    if (c.accepted) {
      EXPECT_EQ(credentials->user, "mount");
      EXPECT_EQ(credentials->password, "secret-word");
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      // No refusal may show the password, even when the file was read before it was refused.
      EXPECT_EQ(error.find("secret-word"), std::string::npos) << error;
    }
  }
  std::string error;
  // A path that does not exist and a directory are refused with different reasons.
  EXPECT_FALSE(ReadMqttCredentials(path_ + "-missing", error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_FALSE(ReadMqttCredentials(std::filesystem::temp_directory_path().string(), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(CredentialsFile, ALinkAFifoOrAnotherUsersFileIsRefusedAtOnce) {
  const std::string fifo = path_ + "-fifo", link = path_ + "-link";
  // mkfifo can fail if a file of that name is left over; the ASSERT then stops the test before any
  // case runs.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The link points at a valid 0600 file. Its refusal therefore comes from the path being a link,
  // not from the target's contents.
  std::filesystem::create_symlink(write("mount\nsecret-word\n", 0600), link);
  std::vector<std::pair<std::string, std::string>> cases = {{fifo, "is a FIFO"}, {link, "symbolic link"}};
  const std::string other = path_ + "-other";
  std::filesystem::copy_file(path_, other);
  chmod(other.c_str(), 0600);
  // Changing a file's owner usually needs privileges. The ownership case is added only when chown
  // succeeded; otherwise only the FIFO and the link are checked.
  if (chown(other.c_str(), 65534, 65534) == 0) cases.emplace_back(other, "belongs to another user");
  for (const auto& [file, said] : cases) {
    std::string error;
    EXPECT_FALSE(ReadMqttCredentials(file, error)) << file;
    EXPECT_NE(error.find(said), std::string::npos) << error;
    EXPECT_EQ(error.find("secret-word"), std::string::npos) << error;
  }
  // These extra files are removed here, because TearDown removes only path_.
  for (const std::string& file : {fifo, link, other}) std::filesystem::remove(file);
}

TEST(MqttCaFile, ALinkOrAFifoIsRefusedBeforeTheTlsLibraryOpensIt) {
  const std::string base =
      (std::filesystem::temp_directory_path() / ("mqtt-ca-" + std::to_string(getpid()))).string();
  std::ofstream(base + ".pem") << "-----BEGIN CERTIFICATE-----\n";
  std::filesystem::create_symlink(base + ".pem", base + "-link.pem");
  ASSERT_EQ(mkfifo((base + "-fifo.pem").c_str(), 0600), 0);
  FakePanel panel;
  // The CA file holds only a header line. It is never meant to load: the link and the FIFO must be
  // refused by file type alone.
  for (const auto& [file, said] : {std::pair<std::string, std::string>{base + "-link.pem", "symbolic link"},
                                   {base + "-fifo.pem", "is a FIFO"}}) {
    std::optional<MqttSettings> settings;
    std::vector<std::string> arguments = {"--mqtt", "mqtts://127.0.0.1:1", "--mqtt-ca", file};
    std::string error;
    // Option parsing accepts these paths. The refusal must therefore come from MqttClient::Create,
    // which returns null and puts the reason in error.
    ASSERT_TRUE(TakeMqttOptions(arguments, settings, error)) << error;
    EXPECT_EQ(MqttClient::Create(panel, *settings, error), nullptr) << file;
    EXPECT_NE(error.find(said), std::string::npos) << error;
  }
  for (const char* suffix : {".pem", "-link.pem", "-fifo.pem"}) std::filesystem::remove(base + suffix);
}

TEST(MqttPayloads, Utf8CheckAcceptsTextAndRefusesMalformedBytes) {
  // The check covers the string's full length. The three-byte string with an embedded NUL must
  // count as text, so the check does not stop at a NUL.
  for (const std::string& good : std::vector<std::string>{"", "cmd_B", "Grüße", "\xE2\x82\xAC",
                                                          "\xF0\x9F\x98\x80", std::string("a\0b", 3)})
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  // "ok\xC3(" starts with valid text, so the check must go on past valid characters to find a
  // broken sequence later on.
  for (const std::string& bad :
       std::vector<std::string>{"\xFF", "\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "ok\xC3(", "\xF8\x88\x80\x80\x80"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(MqttPayloads, TypePayloadWantsAnObjectWithTwoStrings) {
  std::string error;
  // Only an object holding string values for "name" and "text" is taken. A numeric "text" is
  // refused, and so are arrays, plain words and unterminated JSON.
  const auto command = ParseTypePayload(R"({"name": "txt_HB", "text": "7.5"})", error);
  ASSERT_TRUE(command) << error;
  EXPECT_EQ(command->name, "txt_HB");
  EXPECT_EQ(command->text, "7.5");
  for (const char* bad : {"", "txt_HB 7", R"(["txt_HB", "7"])", R"({"name": "txt_HB"})",
                          R"({"name": "txt_HB", "text": 7})", R"({"name": "txt_HB", "text": "7")"}) {
    EXPECT_FALSE(ParseTypePayload(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(MqttPayloads, NumberTextIsDecimalWhateverTheLocale) {
  // Accepted are signs, a point, an exponent and surrounding blanks. Refused are trailing words,
  // hex, inf, nan, the overflowing 1e400, a comma as decimal separator and a double sign.
  for (const char* good : {"5", "-25", "+3", "2.5", " 1e1 ", "-0.0"}) EXPECT_TRUE(IsNumberText(good)) << good;
  for (const char* bad : {"", "abc", "5 steps", "0x10", "inf", "nan", "1e400", "1,5", "--1"})
    EXPECT_FALSE(IsNumberText(bad)) << bad;
}

TEST(MqttPayloads, ElementJsonCarriesTextColourAsStoredAndAsRgb) {
  // The helper parses ElementJson's output back with Qt, so fields are compared by value. The
  // quotes in the field's text must survive JSON escaping.
  const auto object = [](const ElementView& element) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(ElementJson(element))).object();
  };
  const QJsonObject field = object({"txt_actual_v", ElementView::Kind::Field, "50 \"x\"", 0x00FFFF, 0});
  EXPECT_EQ(field.value("name").toString(), "txt_actual_v");
  EXPECT_EQ(field.value("kind").toString(), "field");
  EXPECT_EQ(field.value("text").toString(), "50 \"x\"");
  // "back" is the colour as stored: 0x00FFFF is 65535.
  EXPECT_EQ(field.value("back").toInteger(), 65535);
  EXPECT_EQ(field.value("rgb").toString(), "#FFFF00");  // 0x00BBGGRR: red and green.
  const QJsonObject system = object({"cmd_RESET_H", ElementView::Kind::Button, "Zero Calc", 0x80000005u, 0});
  // With the top bit set, "back" keeps the full unsigned value 2147483653, and there is no "rgb"
  // key at all.
  EXPECT_EQ(system.value("back").toInteger(), 2147483653);
  EXPECT_FALSE(system.contains("rgb"));
  // The fifth member of an ElementView is written out as "interval".
  EXPECT_EQ(object({"Timer1", ElementView::Kind::Timer, "", 0, 50}).value("interval").toInt(), 50);
}

TEST(MqttCoalescing, AtMostOnePerWindowAndTheLatestValueAlwaysFollows) {
  using namespace std::chrono_literals;
  UpdateCoalescer coalescer(100ms);
  const auto t0 = UpdateCoalescer::Clock::time_point{} + 1h;
  // A key's window starts when a value for that key is sent. Values offered inside the window are
  // held, and each new one replaces the one held before.
  EXPECT_TRUE(coalescer.offer("v", "1", t0));          // First value: at once.
  EXPECT_FALSE(coalescer.offer("v", "2", t0 + 50ms));  // Within the window: held.
  EXPECT_FALSE(coalescer.offer("v", "3", t0 + 60ms));  // Replaces the held one.
  EXPECT_TRUE(coalescer.offer("h", "1", t0 + 60ms));   // Elements are independent.
  // v's window opened at t0, so its held value is due at t0+100ms. h holds nothing, so it adds no
  // deadline.
  EXPECT_EQ(coalescer.nextDue(), t0 + 100ms);
  EXPECT_TRUE(coalescer.due(t0 + 99ms).empty());
  EXPECT_EQ(coalescer.due(t0 + 100ms), (std::vector<std::pair<std::string, std::string>>{{"v", "3"}}));
  // After the flush nothing is held, so nextDue is empty.
  EXPECT_FALSE(coalescer.nextDue());
  // A value equal to the one last sent is not sent again, and cancels a held one.
  EXPECT_FALSE(coalescer.offer("v", "4", t0 + 150ms));
  EXPECT_FALSE(coalescer.offer("v", "3", t0 + 160ms));
  EXPECT_FALSE(coalescer.nextDue());
  EXPECT_TRUE(coalescer.due(t0 + 500ms).empty());
  // At +600ms the window is long over, but 3 is still the last value sent, so it is not sent
  // again.
  EXPECT_FALSE(coalescer.offer("v", "3", t0 + 600ms));
  // After a quiet window a change goes out at once.
  EXPECT_TRUE(coalescer.offer("v", "5", t0 + 700ms));
}

TEST(MqttCoalescing, ASteadyStreamIsCutToOnePerWindowEndingOnTheLastValue) {
  using namespace std::chrono_literals;
  UpdateCoalescer coalescer(100ms);
  const auto t0 = UpdateCoalescer::Clock::time_point{} + 1h;
  std::vector<std::pair<std::chrono::milliseconds, std::string>> sent;
  // A 50 ms tick writing 1..40, with the flush timer firing when due.
  for (int step = 1; step <= 40; ++step) {
    const auto now = t0 + step * 50ms;
    // due is called before offer at each tick, as a timer firing at nextDue would. Each flushed
    // value is stamped with that tick's time.
    for (const auto& [key, value] : coalescer.due(now)) sent.emplace_back(step * 50ms, value);
    if (coalescer.offer("v", std::to_string(step), now)) sent.emplace_back(step * 50ms, std::to_string(step));
  }
  for (const auto& [key, value] : coalescer.due(t0 + 10s)) sent.emplace_back(10s, value);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().second, "40");
  // The last entry is left out of the gap check: its time is the 10 s stamp of the final flush,
  // not a tick.
  for (std::size_t i = 1; i + 1 < sent.size(); ++i) EXPECT_GE(sent[i].first - sent[i - 1].first, 100ms);
  EXPECT_LE(sent.size(), 22u);
}

TEST(MqttDiscovery, EveryConfigFollowsTheSchemaAndPointsAtRealElements) {
  // Each topic must read homeassistant/<component>/<object id>/config. The component holds no MQTT
  // wildcard, and the object id starts with the mount id. Each payload must be JSON with a name, a
  // distinct unique_id, the mount's status topic for availability and the mount's device
  // identifier.
  const MqttTopics topics("m1");
  FakePanel panel;
  const auto configs = DiscoveryConfigs(topics, panel.motionStatus());
  std::set<std::string> uniqueIds;
  std::map<std::string, int> components;
  for (const DiscoveryMessage& message : configs) {
    SCOPED_TRACE(message.topic);
    // Slashes become spaces so Split can cut the topic. An empty segment is dropped by Split,
    // which the check for four parts then catches.
    const auto parts = Split(QString::fromStdString(message.topic).replace('/', ' ').toStdString());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], "homeassistant");
    EXPECT_EQ(parts[1].find_first_of("#+"), std::string::npos);
    EXPECT_TRUE(parts[2].starts_with("m1_"));
    EXPECT_EQ(parts[3], "config");
    ++components[parts[1]];
    QJsonParseError error{};
    const QJsonObject config =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.payload), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // insert returns false in second on a duplicate, so each unique_id may appear once across all
    // the configs.
    EXPECT_TRUE(uniqueIds.insert(config.value("unique_id").toString().toStdString()).second);
    EXPECT_FALSE(config.value("name").toString().isEmpty());
    EXPECT_EQ(config.value("availability_topic").toString().toStdString(), topics.status());
    EXPECT_EQ(config.value("device").toObject().value("identifiers").toArray().first().toString(),
              "stepper-panel_m1");
    if (parts[1] == "button") {
      EXPECT_EQ(config.value("command_topic").toString().toStdString(), topics.click());
      // payload_press must name an element the fake panel shows, and it must be a button or a
      // picture.
      const auto element = panel.show(config.value("payload_press").toString().toStdString());
      ASSERT_TRUE(element);
      EXPECT_TRUE(element->kind == ElementView::Kind::Button || element->kind == ElementView::Kind::Picture);
    } else if (config.value("state_topic").toString().toStdString() == topics.motion()) {
      // An axis's angle: the motion status's degrees (mqtt_motion_test.cpp).
      EXPECT_NE(config.value("value_template").toString().indexOf(".degrees"), -1);
      EXPECT_EQ(parts[1], "number");
      // The angle numbers skip the check below, so they are exempt from the set/txt_command_
      // prefix.
      continue;
    } else {
      const std::string state = config.value("state_topic").toString().toStdString();
      ASSERT_TRUE(state.starts_with(topics.base + "element/"));
      // The element's name is whatever follows base + "element/" in the state topic, and the panel
      // must know it.
      EXPECT_TRUE(panel.show(state.substr((topics.base + "element/").size()))) << state;
      EXPECT_NE(config.value("value_template").toString().indexOf("value_json.text"), -1);
    }
    if (parts[1] == "number") {
      // Numbers driven by elements must send to a set/txt_command_ topic and must have min below
      // max.
      EXPECT_TRUE(config.value("command_topic")
                      .toString()
                      .toStdString()
                      .starts_with(topics.base + "set/txt_command_"));
      EXPECT_LT(config.value("min").toInt(), config.value("max").toInt());
    }
  }
  // The map must hold exactly these four components, 24 configs in all.
  EXPECT_EQ(components,
            (std::map<std::string, int>{{"binary_sensor", 1}, {"button", 15}, {"number", 4}, {"sensor", 4}}));
}

TEST(MqttDiscovery, EveryCommandTopicIsPublishedWithoutRetainAndClearedAtConnect) {
  // A platform that published its commands retained would leave them on the
  // broker, to come back at every start of the mount.
  const MqttTopics topics("m1");
  const auto cleared = CommandTopics(topics);
  int commanding = 0;
  for (const DiscoveryMessage& message : DiscoveryConfigs(topics, MotionStatus{})) {
    SCOPED_TRACE(message.topic);
    const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
    // A config without a command topic must have no retain key at all.
    if (!config.contains("command_topic")) {
      EXPECT_FALSE(config.contains("retain"));
      continue;
    }
    ++commanding;
    // A config with a command topic must say retain false, as a JSON boolean, and not leave it to
    // the platform's default.
    ASSERT_TRUE(config.value("retain").isBool());
    EXPECT_FALSE(config.value("retain").toBool());
    // Each topic a platform sends commands to is one the mount clears of
    // retained messages at each connect.
    EXPECT_NE(
        std::find(cleared.begin(), cleared.end(), config.value("command_topic").toString().toStdString()),
        cleared.end());
  }
  EXPECT_EQ(commanding, 19);  // The buttons, the two step numbers and the two angles.
}

}  // namespace
