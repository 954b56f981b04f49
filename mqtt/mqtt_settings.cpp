/*
 * Reads the MQTT options from the command line and the login file. TakeMqttOptions walks the
 * arguments once and collects --mqtt, --mqtt-id, --mqtt-credentials, --mqtt-ca and
 * --no-mqtt-discovery into an MqttSettings. It checks the URL with ParseBrokerUrl and the id with
 * ValidMountId, falling back to DefaultMountId, and leaves every other argument in order.
 * ReadMqttCredentials is called separately with the credentials path. It opens the file through
 * the careful_file helpers, refuses a file that is not private, and splits the rest into a user
 * line and a password line.
 */
#include "mqtt/mqtt_settings.h"

#include "io/files/careful_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Uses explicit ASCII ranges, so the result does not depend on the locale.
bool IdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

constexpr std::size_t kMaxIdLength = 64;
constexpr std::size_t kMaxCredentialsBytes = 4096;

}  // namespace

bool ValidMountId(std::string_view id) {
  // An empty id and one of 65 or more characters are both refused.
  return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), IdCharacter);
}

std::string DefaultMountId() {
  char name[256] = {};
  // The buffer is zeroed and gethostname is given one byte less than its size, so name[255] stays
  // a terminator even when the name is cut. A failure or an empty name gives the fixed default.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "stepper-panel";
  std::string id(name, strnlen(name, sizeof name));
  // "panel.local" becomes "panel"; with no dot, find returns npos and the whole name stays. A name
  // starting with a dot becomes empty and falls back at the end.
  id = id.substr(0, id.find('.'));
  // "my host" becomes "my-host", so the result always passes ValidMountId.
  for (char& c : id)
    if (!IdCharacter(c)) c = '-';
  if (id.size() > kMaxIdLength) id.resize(kMaxIdLength);
  return id.empty() ? "stepper-panel" : id;
}

bool ParseBrokerUrl(std::string_view url, MqttSettings& settings, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "--mqtt \"" + std::string(url) + "\": " + why + " (use mqtt://HOST:PORT or mqtts://HOST:PORT)";
    return false;
  };
  std::string_view rest;
  // The scheme writes tls and the default port into `settings` before the rest is checked, so a
  // later failure leaves these two changed; host is written only on success.
  if (url.starts_with("mqtt://")) {
    settings.tls = false;
    settings.port = 1883;
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    settings.tls = true;
    settings.port = 8883;
    rest = url.substr(8);
  } else {
    return fail("the scheme must be mqtt:// or mqtts://");
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // A path, query, fragment or user part (the '@') is refused; logging in uses the credentials
  // file instead.
  if (rest.find_first_of("/?#@") != std::string_view::npos)
    return fail("only a host and a port may follow the scheme");
  std::string_view host = rest;
  if (rest.starts_with('[')) {  // An IPv6 literal: [::1]:1883.
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return fail("the IPv6 address has no closing ']'");
    // "[::1]:1883" gives host "::1" and rest ":1883".
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return fail("only a port may follow the IPv6 address");
  } else {
    // "broker:1884" gives host "broker" and rest ":1884". Without a colon, rest is empty and the
    // scheme's default port stays. A bare "::1" gives an empty host and fails.
    const auto colon = rest.find(':');
    host = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
  }
  if (host.empty()) return fail("the host is missing");
  if (!rest.empty()) {
    const std::string_view digits = rest.substr(1);
    int port = 0;
    // "h:" fails on the empty digits, "h:99999" on the range, and "h:12a" because from_chars stops
    // before the end; from_chars also takes no '+'.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || port < 1 ||
        port > 65535)
      return fail("the port must be a number from 1 to 65535");
    settings.port = port;
  }
  settings.host = std::string(host);
  return true;
}

bool TakeMqttOptions(std::vector<std::string>& arguments, std::optional<MqttSettings>& settings,
                     std::string& error) {
  MqttSettings collected;
  bool haveUrl = false, haveId = false;
  std::vector<std::string> mqttOnly;  // Options that mean nothing without --mqtt.
  std::vector<std::string> rest;
  // A value-taking option consumes the next argument whatever it is, even one starting with "--".
  // A repeated option overwrites the earlier one.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue = argument == "--mqtt" || argument == "--mqtt-id" ||
                            argument == "--mqtt-credentials" || argument == "--mqtt-ca";
    // Checked before dispatch, so "--mqtt" as the last argument names itself as missing its value.
    if (takesValue && i + 1 >= arguments.size()) {
      error = argument + " needs a value";
      return false;
    }
    if (argument == "--mqtt") {
      if (!ParseBrokerUrl(arguments[++i], collected, error)) return false;
      haveUrl = true;
    } else if (argument == "--mqtt-id") {
      collected.id = arguments[++i];
      if (!ValidMountId(collected.id)) {
        error = "--mqtt-id \"" + collected.id +
                "\": an id is 1 to 64 letters, digits, '-' and '_' (it becomes a topic level)";
        return false;
      }
      haveId = true;
      // Only options that need --mqtt are recorded; the first one given is named if --mqtt is
      // absent.
      mqttOnly.push_back(argument);
    } else if (argument == "--mqtt-credentials" || argument == "--mqtt-ca") {
      (argument == "--mqtt-ca" ? collected.caFile : collected.credentialsFile) = arguments[++i];
      mqttOnly.push_back(argument);
    } else if (argument == "--no-mqtt-discovery") {
      collected.discovery = false;
      mqttOnly.push_back(argument);
    } else {
      rest.push_back(argument);
    }
  }
  // On every false return, `arguments` and `settings` are left untouched; on success both are
  // replaced.
  if (!haveUrl) {
    if (!mqttOnly.empty()) {
      error = mqttOnly.front() + " needs --mqtt URL as well";
      return false;
    }
    settings.reset();
    arguments = std::move(rest);
    return true;
  }
  // Checked after the loop, so --mqtt-ca may come before or after --mqtt.
  if (!collected.caFile.empty() && !collected.tls) {
    error = "--mqtt-ca is for TLS: use an mqtts:// URL with it";
    return false;
  }
  if (!haveId) collected.id = DefaultMountId();
  settings = std::move(collected);
  arguments = std::move(rest);
  return true;
}

std::optional<MqttCredentials> ReadMqttCredentials(const std::string& file, std::string& error) {
  const std::string what = "the MQTT credentials file";
  const OpenedFile opened = OpenRegularFile(file, what);
  if (opened.outcome != OpenedFile::Outcome::Opened) {
    error = opened.error;
    return std::nullopt;
  }
  if (std::string problem = PrivateFileProblem(opened, file, what); !problem.empty()) {
    error = std::move(problem) + "; refused";
    return std::nullopt;
  }
  std::string content;
  if (!ReadAll(opened.fd.get(), kMaxCredentialsBytes, content, what, file, error)) {
    // When the read stopped at the size limit, the error is replaced with one that states the
    // expected format instead of repeating anything from the file.
    if (content.size() > kMaxCredentialsBytes)
      error = what + " " + file + " is too long: it holds two lines, user and password";
    return std::nullopt;
  }
  // Takes the text from `from` to the next newline or the end, drops one trailing '\r', and moves
  // `from` past the newline. For "u\r\np\n", the first call gives "u" with from = 3, the second
  // "p" with from = 5.
  const auto line = [&content](std::size_t& from) {
    const auto end = std::min(content.find('\n', from), content.size());
    std::string text = content.substr(from, end - from);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    from = end + 1;
    return text;
  };
  std::size_t at = 0;
  MqttCredentials credentials;
  credentials.user = line(at);
  // With no newline, the first call leaves `at` at size + 1 (for "user", 5 > 4), so the password
  // is empty and refused. Lines after the second are ignored.
  credentials.password = at <= content.size() ? line(at) : std::string{};
  if (credentials.user.empty() || credentials.password.empty()) {
    error = "the MQTT credentials file " + file +
            " must hold the user name on its first line and the password on "
            "its second";
    return std::nullopt;
  }
  return credentials;
}

std::string MqttUsageText() {
  return R"(  --mqtt URL       also serve the panel over MQTT: mqtt://HOST:PORT or, with
                   TLS, mqtts://HOST:PORT (ports 1883 and 8883 by default).
                   Runs without the broker and reconnects in the background.
  --mqtt-id ID     the mount's id in the topics stepper-panel/ID/... (default:
                   the host name); letters, digits, '-' and '_'.
  --mqtt-credentials FILE
                   log in with the user name (first line) and password
                   (second line) of FILE, which must be mode 0600.
  --mqtt-ca FILE   with mqtts://, trust the certificate authority in FILE
                   (default: the system's certificates).
  --no-mqtt-discovery
                   do not publish the home-automation discovery configs.
)";
}
