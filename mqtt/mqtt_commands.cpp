/*
 * Turns one incoming MQTT message into panel actions and the messages to publish in answer.
 * RunCommand first drops or refuses empty, retained, oversized and non-UTF-8 payloads. It then
 * picks the command by comparing the topic with each MqttTopics command topic in turn and calls
 * the matching PanelAccess method. Each CommandStatus goes through StatusReason: an empty reason
 * means success and nothing is published, and any other reason becomes one refusal on the error
 * topic. CommandFilters gives the subscription patterns; CommandTopics gives the same commands as
 * concrete topics without wildcards.
 */
#include "mqtt/mqtt_commands.h"

#include "model/conversions.h"
#include "mqtt/payloads.h"

namespace {

// The number entities: the field typed and the axis button that applies it.
struct AxisField {
  std::string_view field;
  std::string_view button;
};
// Both RunCommand and CommandTopics walk this table, so an entry added here is both handled and
// cleared. A set/ topic for a field types the number into that field, then clicks the paired
// button.
constexpr AxisField kAxisFields[] = {{"txt_command_h", "cmd_H"}, {"txt_command_v", "cmd_V"}};

// Keeps at most the first 80 bytes and marks a cut with "..." inside the closing quote; a 100-byte
// name becomes 80 bytes plus "...".
std::string Quoted(std::string_view text) {
  // Names in reasons are cut short: a 64 KiB name would make a 64 KiB error.
  constexpr std::size_t kShown = 80;
  std::string quoted = "\"";
  quoted += text.substr(0, kShown);
  quoted += text.size() > kShown ? "...\"" : "\"";
  return quoted;
}

// Done maps to the empty string, which every caller reads as success; the final "refused" covers
// any value outside the listed enumerators.
std::string StatusReason(CommandStatus status, std::string_view name) {
  switch (status) {
    case CommandStatus::Done: return {};
    case CommandStatus::UnknownElement: return "unknown element " + Quoted(name);
    case CommandStatus::NotClickable: return "element " + Quoted(name) + " cannot be clicked";
    case CommandStatus::NotTypable: return "element " + Quoted(name) + " is not an entry field";
    case CommandStatus::Closing:
      return "the panel is shutting down; " + Quoted(name) + " was not carried out";
    case CommandStatus::BadRequest: return Quoted(name) + " cannot be carried out";
  }
  return "refused";
}

// Strips only spaces and tabs; an all-blank text gives an empty view into the same storage.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Why the move was not made, or empty when it was.
std::string MoveReason(PanelAccess& panel, const MoveRequest& request) {
  MoveResult result;
  // For BadRequest the panel fills result.problem with the specific reason, which is passed on as
  // it is; every other status gets the generic text naming "move".
  const CommandStatus status = panel.moveTo(request, result);
  if (status == CommandStatus::BadRequest) return result.problem;
  return StatusReason(status, "move");
}

}  // namespace

std::vector<std::string> CommandFilters(const MqttTopics& topics) {
  // "set/+" and moveAxis("+") match one topic level each, so any field or axis name arrives here
  // and is checked later.
  return {topics.click(), topics.type(),        topics.stateGet(), topics.base + "set/+",
          topics.move(),  topics.moveAxis("+"), topics.stop(),     topics.jog()};
}

std::vector<std::string> CommandTopics(const MqttTopics& topics) {
  // Only the horizontal and vertical axis topics are listed, unlike the "+" filter.
  std::vector<std::string> concrete{topics.click(), topics.type(), topics.stateGet()};
  for (const AxisField& axis : kAxisFields) concrete.push_back(topics.set(axis.field));
  for (const std::string& topic : {topics.move(), topics.moveAxis("horizontal"), topics.moveAxis("vertical"),
                                   topics.stop(), topics.jog()})
    concrete.push_back(topic);
  return concrete;
}

std::vector<MqttMessage> RunCommand(PanelAccess& panel, const MqttTopics& topics,
                                    const MqttMessage& message) {
  const std::string& payload = message.payload;
  const auto refuse = [&](const std::string& reason) {
    return std::vector<MqttMessage>{{topics.error(), RefusalJson(message.topic, reason), false}};
  };
  // The empty retained message published below comes back on this topic and ends here without an
  // answer.
  if (payload.empty()) return {};
  // Checked before the size and UTF-8 tests, so an oversized or malformed retained command is
  // still cleared from the broker.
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

  // The topic must equal one of the command topics exactly; the first match decides.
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
    // The answer goes to state/NAME, not retained; `payload` is the variable name.
    return {{topics.state(payload), StateJson(payload, *state), false}};
  }
  // A payload of " 12.5 " on set/txt_command_h types "12.5" into txt_command_h, then clicks cmd_H.
  // The click runs only when the typing succeeded, and the refusal names whichever step failed.
  for (const AxisField& axis : kAxisFields) {
    if (message.topic != topics.set(axis.field)) continue;
    if (!IsNumberText(payload)) return refuse("want a number, not " + Quoted(payload));
    const std::string_view number = Trimmed(payload);
    std::string reason = StatusReason(panel.type(axis.field, number), axis.field);
    if (reason.empty()) reason = StatusReason(panel.click(axis.button), axis.button);
    return reason.empty() ? std::vector<MqttMessage>{} : refuse(reason);
  }
  std::string reason;
  if (message.topic == topics.stop()) {
    // The stop reason names PanelAccess::kStopPicture, the element the panel reports on.
    reason = StatusReason(panel.stopMotion(), PanelAccess::kStopPicture);
  } else if (message.topic == topics.move()) {
    std::string error;
    const auto request = ParseMovePayload(payload, error);
    if (!request) return refuse(error);
    reason = MoveReason(panel, *request);
  } else if (message.topic == topics.jog()) {
    std::string error;
    const auto request = ParseJogPayload(payload, error);
    if (!request) return refuse(error);
    JogResult result;
    const CommandStatus status = panel.jog(*request, result);
    // Jog handles BadRequest the same way MoveReason does: the panel's own problem text replaces
    // the generic one.
    reason = status == CommandStatus::BadRequest ? result.problem : StatusReason(status, "jog");
  } else if (message.topic.starts_with(topics.moveAxis(""))) {
    // A number entity: degrees for the axis the topic names.
    if (!IsNumberText(payload)) return refuse("want a number of degrees, not " + Quoted(payload));
    MoveRequest request;
    // The axis is the topic's remainder after ".../move/", so ".../move/vertical" gives
    // "vertical". Steps and speed keep their MoveRequest defaults.
    request.axis = message.topic.substr(topics.moveAxis("").size());
    request.degrees = ReadNumber(Trimmed(payload));
    reason = MoveReason(panel, request);
  } else {
    // Any other topic under the base, such as a typo, is answered with the list of valid commands.
    return refuse(
        "no such command topic (use click, type, state/get, set/txt_command_h, set/txt_command_v, move, "
        "move/horizontal, move/vertical, stop or jog)");
  }
  return reason.empty() ? std::vector<MqttMessage>{} : refuse(reason);
}
