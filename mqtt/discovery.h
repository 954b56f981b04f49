#pragma once
// Home-automation discovery: one retained config message per entity on
// homeassistant/<component>/<ID>_<object>/config, all tied to one device per
// mount and to the mount's availability on stepper-panel/ID/status.
#include <string>
#include <vector>

#include "control/motion_status.h"
#include "mqtt/mqtt_topics.h"

struct DiscoveryMessage {
  std::string topic;
  std::string payload;  // JSON config.
};

// The prefix home-automation platforms watch by default.
inline constexpr const char* kDiscoveryPrefix = "homeassistant";

// Buttons (the panel's command buttons and arrows), numbers (the two axis
// commands in steps, and each axis's angle in degrees within `motion`'s
// limits), sensors (positions, cycles completed, battery saver) and the
// "energized" binary sensor.
std::vector<DiscoveryMessage> DiscoveryConfigs(const MqttTopics& topics, const MotionStatus& motion);
