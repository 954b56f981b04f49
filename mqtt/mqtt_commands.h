#pragma once
// Carries out one incoming command on the panel: click, type, state/get and
// set/FIELD. Every payload is bounded and checked first (size, UTF-8, JSON,
// names); a refused one changes nothing and is answered on the error topic.
#include <string>
#include <vector>

#include "control/panel_access.h"
#include "mqtt/mqtt_message.h"
#include "mqtt/mqtt_topics.h"

// The topics the mount subscribes to.
std::vector<std::string> CommandFilters(const MqttTopics& topics);

// Runs the command `message` carries; returns what to publish in answer (a
// state answer or a refusal). A click may run for a while: the panel runs
// other events meanwhile.
std::vector<MqttMessage> RunCommand(PanelAccess& panel, const MqttTopics& topics, const MqttMessage& message);
