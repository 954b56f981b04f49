#pragma once
// The MQTT options of the command line: which broker, which mount id, how to
// log in and whom to trust for TLS. Parsed here so the program's option
// parser only has to hand the MQTT arguments over.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MqttSettings {
  std::string host;
  int port = 1883;
  bool tls = false;             // mqtts://
  std::string id;               // The mount's id: topic level and client id.
  std::string credentialsFile;  // --mqtt-credentials: empty logs in anonymously.
  std::string caFile;           // --mqtt-ca: empty trusts the system's certificates.
  bool discovery = true;        // --no-mqtt-discovery turns the discovery configs off.

  // "host:port" for messages.
  std::string brokerName() const { return host + ":" + std::to_string(port); }
};

// The user name and password read from the credentials file. Never printed.
struct MqttCredentials {
  std::string user;
  std::string password;
};

// Takes the MQTT options out of `arguments`, leaving the others in order for
// the program's own parser. `settings` is set when --mqtt was given. Returns
// false with `error` naming the mistake (an MQTT option without --mqtt, a bad
// URL or id, a missing value).
bool TakeMqttOptions(std::vector<std::string>& arguments, std::optional<MqttSettings>& settings,
                     std::string& error);

// mqtt://host[:port] (1883) or mqtts://host[:port] (8883) into `settings`.
bool ParseBrokerUrl(std::string_view url, MqttSettings& settings, std::string& error);

// An id is 1..64 letters, digits, '-' and '_': it is a topic level, part of
// the discovery object ids and the client id, where other characters break
// wildcards, templates or the broker's rules.
bool ValidMountId(std::string_view id);

// The default id: this machine's host name up to its first dot, with any
// character an id cannot hold replaced by '-'.
std::string DefaultMountId();

// Reads FILE: the first line is the user name, the second the password. The
// file must be a regular file readable by its owner alone (mode 0600 or
// 0400); anything looser is refused, since the password would be readable by
// other users. The error names the file and the fix, never its content.
std::optional<MqttCredentials> ReadMqttCredentials(const std::string& file, std::string& error);

// The lines of --help for the MQTT options.
std::string MqttUsageText();
