#pragma once
// The MQTT client as a service (--mqtt).
#include <memory>
#include <ostream>
#include <string>

#include "app/service.h"
#include "control/panel_access.h"
#include "mqtt/mqtt_settings.h"

// Null, with `error` set, when the credentials or CA file cannot be used:
// checked before anything starts.
std::unique_ptr<Service> MakeMqttService(PanelAccess& panel, const MqttSettings& settings,
                                         std::string& error);
