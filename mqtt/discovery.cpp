#include "mqtt/discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

struct ButtonEntity {
  const char* element;
  const char* name;
  const char* icon;
};

// The panel's buttons by what they do; the payload is the element name sent
// to the click topic.
constexpr ButtonEntity kButtons[] = {
    {"cmd_A", "Target A", "mdi:alpha-a-box"},
    {"cmd_B", "Target B", "mdi:alpha-b-box"},
    {"cmd_C", "Target C", "mdi:alpha-c-box"},
    {"cmd_D", "Holster D", "mdi:home-import-outline"},
    {"cmd_SEQUENCE", "Sequence A-B-C-D", "mdi:play"},
    {"cmd_AUTO", "Automation", "mdi:repeat"},
    {"cmd_ENERGIZE", "Energize", "mdi:flash"},
    {"Image_STOP", "Stop", "mdi:stop"},
    {"cmd_BATT_MANAGER", "Battery saver on/off", "mdi:battery-clock"},
    {"Image_H_DEC", "Left one step", "mdi:arrow-left"},
    {"Image_H_INC", "Right one step", "mdi:arrow-right"},
    {"Image_V_DEC", "Down one step", "mdi:arrow-down"},
    {"Image_V_INC", "Up one step", "mdi:arrow-up"},
    {"cmd_RESET_H", "Zero horizontal", "mdi:numeric-0-box-outline"},
    {"cmd_RESET_V", "Zero vertical", "mdi:numeric-0-box-outline"},
};

struct NumberEntity {
  const char* field;
  const char* name;
  int min, max;
};

// Setting one publishes to set/FIELD: the field is typed and its axis button
// pressed. Horizontal travel is limited to -25..25 steps by the panel; the
// vertical command is a 16-bit step count.
constexpr NumberEntity kNumbers[] = {
    {"txt_command_h", "Horizontal command", -25, 25},
    {"txt_command_v", "Vertical command", -32768, 32767},
};

struct SensorEntity {
  const char* element;
  const char* name;
  const char* unit;  // Null: a text sensor.
  const char* icon;
};

// txt_AUTO counts the finished passes of an automation; txt_BATT_SAV shows
// the battery saver's countdown in status ticks, "Activated" once it has cut
// the power, or "OFF".
constexpr SensorEntity kSensors[] = {
    {"txt_actual_h", "Horizontal position", "steps", "mdi:pan-horizontal"},
    {"txt_actual_v", "Vertical position", "steps", "mdi:pan-vertical"},
    {"txt_AUTO", "Cycles completed", "cycles", "mdi:counter"},
    {"txt_BATT_SAV", "Battery saver", nullptr, "mdi:battery-clock"},
};

// Numbers as states: a field that holds no number (empty before the first
// step tick) reads as unknown ("None") rather than as a broken value.
constexpr const char* kNumericTemplate = "{{ value_json.text if value_json.text | is_number else 'None' }}";

class Builder {
 public:
  explicit Builder(const MqttTopics& topics) : topics_(topics) {
    device_ = QJsonObject{{"identifiers", QJsonArray{Q("stepper-panel_" + topics.id)}},
                          {"name", Q("Pan/tilt mount " + topics.id)},
                          {"manufacturer", "stepper-panel"},
                          {"model", "Two-axis stepper mount"}};
  }

  void add(const char* component, const std::string& object, QJsonObject config) {
    const std::string objectId = topics_.id + "_" + object;
    config.insert("unique_id", Q("stepper-panel_" + objectId));
    config.insert("device", device_);
    config.insert("availability_topic", Q(topics_.status()));
    config.insert("payload_available", "online");
    config.insert("payload_not_available", "offline");
    config.insert("qos", 1);
    // Commands are events: the platform must not leave one retained on the
    // broker, where it would come back at every start of the mount (which
    // refuses it).
    if (config.contains("command_topic")) config.insert("retain", false);
    messages_.push_back({std::string(kDiscoveryPrefix) + "/" + component + "/" + objectId + "/config",
                         QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString()});
  }

  std::vector<DiscoveryMessage> take() { return std::move(messages_); }

 private:
  const MqttTopics& topics_;
  QJsonObject device_;
  std::vector<DiscoveryMessage> messages_;
};

// An axis's angle: its state from the motion status, a setting moves the
// axis there (move/AXIS, in degrees). An open limit is the step count's.
QJsonObject AngleNumber(const MqttTopics& topics, const AxisStatus& axis, const std::string& key) {
  QString name = Q(axis.name);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return QJsonObject{{"name", name + " angle"},
                     {"command_topic", Q(topics.moveAxis(key))},
                     {"state_topic", Q(topics.motion())},
                     {"value_template", Q("{{ value_json." + key + ".degrees }}")},
                     {"min", axis.minimum.value_or(ShownDegrees(-32768 * axis.degreesPerStep))},
                     {"max", axis.maximum.value_or(ShownDegrees(32767 * axis.degreesPerStep))},
                     {"step", std::max(0.001, ShownDegrees(axis.degreesPerStep))},
                     {"mode", "box"},
                     {"unit_of_measurement", "°"},
                     {"icon", key == "horizontal" ? "mdi:pan-horizontal" : "mdi:pan-vertical"}};
}

}  // namespace

std::vector<DiscoveryMessage> DiscoveryConfigs(const MqttTopics& topics, const MotionStatus& motion) {
  Builder builder(topics);
  for (const ButtonEntity& button : kButtons) {
    builder.add("button", button.element,
                QJsonObject{{"name", button.name},
                            {"command_topic", Q(topics.click())},
                            {"payload_press", button.element},
                            {"icon", button.icon}});
  }
  for (const NumberEntity& number : kNumbers) {
    builder.add("number", number.field,
                QJsonObject{{"name", number.name},
                            {"command_topic", Q(topics.set(number.field))},
                            {"state_topic", Q(topics.element(number.field))},
                            {"value_template", "{{ value_json.text | float(0) }}"},
                            {"min", number.min},
                            {"max", number.max},
                            {"step", 1},
                            {"mode", "box"},
                            {"unit_of_measurement", "steps"}});
  }
  builder.add("number", "horizontal_degrees", AngleNumber(topics, motion.horizontal, "horizontal"));
  builder.add("number", "vertical_degrees", AngleNumber(topics, motion.vertical, "vertical"));
  for (const SensorEntity& sensor : kSensors) {
    QJsonObject config{
        {"name", sensor.name}, {"state_topic", Q(topics.element(sensor.element))}, {"icon", sensor.icon}};
    if (sensor.unit != nullptr) {
      config.insert("value_template", kNumericTemplate);
      config.insert("unit_of_measurement", sensor.unit);
      config.insert("state_class", "measurement");
    } else {
      config.insert("value_template", "{{ value_json.text }}");
    }
    builder.add("sensor", sensor.element, config);
  }
  // Energized: the power indicator reads "POWER ON" exactly while the coils
  // are energized (the energize and both de-energize paths set it together
  // with the `energy` variable), and it reaches us in the change stream,
  // where the variable does not.
  builder.add("binary_sensor", "energized",
              QJsonObject{{"name", "Energized"},
                          {"state_topic", Q(topics.element("cmd_POWER_IND"))},
                          {"value_template", "{{ 'ON' if value_json.text == 'POWER ON' else 'OFF' }}"},
                          {"payload_on", "ON"},
                          {"payload_off", "OFF"},
                          {"device_class", "power"}});
  return builder.take();
}
