// The command lines --help ends with: an operator copies them as they stand,
// so each must parse, and into what its description promises.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"

#ifdef STEPPER_HAVE_WINDOW
#include "remote/remote_settings.h"
#endif

namespace {

constexpr std::string_view kExamplesHeading = "\nExamples:\n";

// The example command lines: the lines under "Examples:" that start with the
// program's name, split at blanks as a shell would split them (they hold no
// quotes), without the program's name.
std::vector<std::vector<std::string>> HelpExamples() {
  const std::string text = UsageText();
  std::vector<std::vector<std::string>> examples;
  const std::size_t heading = text.find(kExamplesHeading);
  if (heading == std::string::npos) return examples;
  std::istringstream lines(text.substr(heading + kExamplesHeading.size()));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  stepper-panel")) continue;  // A description line.
    std::istringstream words(line);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    arguments.erase(arguments.begin());
    examples.push_back(arguments);
  }
  return examples;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string line = "stepper-panel";
  for (const std::string& argument : arguments) line += " " + argument;
  return line;
}

TEST(HelpExamples, EndTheHelpTextAfterEveryOption) {
  const std::string text = UsageText();
  const std::size_t heading = text.find(kExamplesHeading);
  ASSERT_NE(heading, std::string::npos) << text;
  // After the last option of all, the MQTT ones included.
  for (const char* option : {"--help", "--allow-origin", "--mqtt-ca", "--no-mqtt-discovery"})
    EXPECT_LT(text.find(option), heading) << option;
  EXPECT_EQ(text.find("\n  --", heading), std::string::npos) << "an option after the examples";
}

// What each example's description says it does, in the order of the help.
struct Expected {
  const char* what;
  PortChoice::Backend backend;
  bool headless;
  const char* serve;     // --serve's value; null: no server.
  const char* mqttHost;  // null: no MQTT.
  const char* mqttId;
};

constexpr Expected kExamples[] = {
    {"the simulated mount", PortChoice::Backend::Simulated, false, nullptr, nullptr, nullptr},
    {"a Raspberry Pi", PortChoice::Backend::Gpio, false, nullptr, nullptr, nullptr},
    {"a browser on the LAN", PortChoice::Backend::Simulated, false, "192.168.1.20:8080", nullptr, nullptr},
    {"a headless service with MQTT", PortChoice::Backend::Gpio, true, nullptr, "broker.lan", "roof-camera"},
};

TEST(HelpExamples, EachParsesIntoWhatItsDescriptionSays) {
  const auto examples = HelpExamples();
  ASSERT_EQ(examples.size(), std::size(kExamples)) << UsageText();
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const Expected& expected = kExamples[i];
    SCOPED_TRACE(std::string(expected.what) + ": " + Joined(examples[i]));
    std::string error;
    const auto options = ParseOptions(examples[i], error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(options->help || options->version || options->script);
    EXPECT_EQ(options->port.backend, expected.backend);
    EXPECT_EQ(options->headless, expected.headless);
    // A window or a service keeps the mount's state in the default place.
    EXPECT_TRUE(options->defaultState);
    if (expected.serve != nullptr) {
      ASSERT_TRUE(options->serve);
      EXPECT_EQ(*options->serve, expected.serve);
    } else {
      EXPECT_FALSE(options->serve);
    }
    if (expected.mqttHost != nullptr) {
      ASSERT_TRUE(options->mqtt);
      EXPECT_EQ(options->mqtt->host, expected.mqttHost);
      EXPECT_EQ(options->mqtt->port, 1883);
      EXPECT_FALSE(options->mqtt->tls);
      EXPECT_EQ(options->mqtt->id, expected.mqttId);
    } else {
      EXPECT_FALSE(options->mqtt);
    }
  }
}

#ifdef STEPPER_HAVE_WINDOW
// The server reads --serve only when it starts; the LAN example's address
// must be one it takes, and one other machines can reach.
TEST(HelpExamples, TheBrowserExampleServesOnANetworkAddress) {
  std::vector<std::string> serving;
  for (const auto& example : HelpExamples()) {
    std::string error;
    const auto options = ParseOptions(example, error);
    if (options && options->serve) serving.push_back(*options->serve);
  }
  ASSERT_EQ(serving.size(), 1u);
  QHostAddress address;
  quint16 port = 0;
  std::string error;
  ASSERT_TRUE(ParseServeAddress(serving[0], address, port, error)) << error;
  EXPECT_FALSE(address.isLoopback()) << serving[0];
  EXPECT_EQ(port, 8080);
}
#endif

}  // namespace
