#pragma once
// Carries out one incoming command on the panel: click, type, state/get,
// set/FIELD, and the motion commands move, move/AXIS and stop. Every payload is bounded and checked first
// (size, UTF-8, JSON, names); a refused one changes nothing and is answered on the error topic.
//
// A command is an event, never state: one left retained on the broker would
// be delivered again at every start and reconnect, and move the mount by
// itself. Retained commands are therefore never run; they are answered and
// cleared instead.
#include <string>
#include <vector>

#include "control/panel_access.h"
#include "mqtt/mqtt_message.h"
#include "mqtt/mqtt_topics.h"

// The topics the mount subscribes to.
std::vector<std::string> CommandFilters(const MqttTopics& topics);

// Every command topic without a wildcard (click, type, state/get, the two
// set/ topics of the axis commands, move, move/horizontal, move/vertical and
// stop): cleared of retained messages at each connect.
std::vector<std::string> CommandTopics(const MqttTopics& topics);

// Runs the command `message` carries; returns what to publish in answer (a
// state answer or a refusal). A click may run for a while: the panel runs
// other events meanwhile. An empty payload is nothing to do (it is how a
// retained message is cleared, ours included) and gets no answer; a
// retained one is refused, and its topic cleared with an empty retained
// message.
std::vector<MqttMessage> RunCommand(PanelAccess& panel, const MqttTopics& topics, const MqttMessage& message);
