#include "mqtt/mqtt_commands.h"

#include "mqtt/payloads.h"

namespace {

// The number entities: the field typed and the axis button that applies it.
struct AxisField {
  std::string_view field;
  std::string_view button;
};
constexpr AxisField kAxisFields[] = {{"txt_command_h", "cmd_H"}, {"txt_command_v", "cmd_V"}};

std::string Quoted(std::string_view text) {
  // Names in reasons are cut short: a 64 KiB name would make a 64 KiB error.
  constexpr std::size_t kShown = 80;
  std::string quoted = "\"";
  quoted += text.substr(0, kShown);
  quoted += text.size() > kShown ? "...\"" : "\"";
  return quoted;
}

std::string StatusReason(CommandStatus status, std::string_view name) {
  switch (status) {
    case CommandStatus::Done: return {};
    case CommandStatus::UnknownElement: return "unknown element " + Quoted(name);
    case CommandStatus::NotClickable: return "element " + Quoted(name) + " cannot be clicked";
    case CommandStatus::NotTypable: return "element " + Quoted(name) + " is not an entry field";
    case CommandStatus::Closing:
      return "the panel is shutting down; " + Quoted(name) + " was not carried out";
  }
  return "refused";
}

}  // namespace

std::vector<std::string> CommandFilters(const MqttTopics& topics) {
  return {topics.click(), topics.type(), topics.stateGet(), topics.base + "set/+"};
}

std::vector<std::string> CommandTopics(const MqttTopics& topics) {
  std::vector<std::string> concrete{topics.click(), topics.type(), topics.stateGet()};
  for (const AxisField& axis : kAxisFields) concrete.push_back(topics.set(axis.field));
  return concrete;
}

std::vector<MqttMessage> RunCommand(PanelAccess& panel, const MqttTopics& topics,
                                    const MqttMessage& message) {
  const std::string& payload = message.payload;
  const auto refuse = [&](const std::string& reason) {
    return std::vector<MqttMessage>{{topics.error(), RefusalJson(message.topic, reason), false}};
  };
  if (payload.empty()) return {};
  if (message.retain) {
    const std::string reason = "the retained command on " + Quoted(message.topic) +
                               " is not run: commands are events, and a retained one would run again at "
                               "every start and reconnect of the panel. Publish commands without the "
                               "retain flag; this one has been cleared from the broker";
    // Cleared first with an empty retained message, so the broker does not
    // hand it over again and the answer is given once.
    return {{message.topic, "", true}, {topics.error(), RefusalJson(message.topic, reason), false}};
  }
  if (payload.size() > kMaxCommandPayload)
    return refuse("payload of " + std::to_string(payload.size()) + " bytes is over the limit of " +
                  std::to_string(kMaxCommandPayload) + " bytes");
  if (!IsValidUtf8(payload)) return refuse("payload is not UTF-8 text");

  if (message.topic == topics.click()) {
    const std::string reason = StatusReason(panel.click(payload), payload);
    return reason.empty() ? std::vector<MqttMessage>{} : refuse(reason);
  }
  if (message.topic == topics.type()) {
    std::string error;
    const auto command = ParseTypePayload(payload, error);
    if (!command) return refuse(error);
    const std::string reason = StatusReason(panel.type(command->name, command->text), command->name);
    return reason.empty() ? std::vector<MqttMessage>{} : refuse(reason);
  }
  if (message.topic == topics.stateGet()) {
    const auto state = panel.state(payload);
    if (!state) return refuse("unknown state variable " + Quoted(payload));
    return {{topics.state(payload), StateJson(payload, *state), false}};
  }
  for (const AxisField& axis : kAxisFields) {
    if (message.topic != topics.set(axis.field)) continue;
    if (!IsNumberText(payload)) return refuse("want a number, not " + Quoted(payload));
    std::string_view number = payload;
    while (number.front() == ' ' || number.front() == '\t') number.remove_prefix(1);
    while (number.back() == ' ' || number.back() == '\t') number.remove_suffix(1);
    std::string reason = StatusReason(panel.type(axis.field, number), axis.field);
    if (reason.empty()) reason = StatusReason(panel.click(axis.button), axis.button);
    return reason.empty() ? std::vector<MqttMessage>{} : refuse(reason);
  }
  return refuse("no such command topic (use click, type, state/get, set/txt_command_h or set/txt_command_v)");
}
