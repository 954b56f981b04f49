#pragma once
#include <string>

// One message to or from the broker.
struct MqttMessage {
  std::string topic;
  std::string payload;
  bool retain = false;
};
