/*
 * Answers JSON-RPC 2.0 requests on the panel. handle validates the raw body and splits batches,
 * call checks each request's envelope and the rate limit, and invoke runs the named method against
 * PanelAccess, reporting failures through a code and a message. Responses are built as text so
 * each id is echoed as the client wrote it, taken from the raw ids found in the body. A call
 * without an id is a notification and yields an empty string, and a batch made only of
 * notifications yields nothing at all.
 */
#include "remote/rpc_dispatcher.h"

#include <cmath>

#include <chrono>

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "control/motion_json.h"
#include "remote/input_checks.h"
#include "remote/panel_json.h"

namespace {
std::string compact(const QJsonDocument& document) {
  return document.toJson(QJsonDocument::Compact).toStdString();
}

// The response object `fields` with the id first, its text spliced in as
// the client wrote it.
std::string response(QJsonObject fields, const std::string& id) {
  fields["jsonrpc"] = "2.0";
  // The compact object always starts with "{", which is cut so the id can lead. Id 7 with result
  // "done" gives {"id":7,"jsonrpc":"2.0","result":"done"}, with the other keys in Qt's sorted
  // order.
  return "{\"id\":" + id + "," + compact(QJsonDocument(fields)).substr(1);
}

// One string parameter by name (object params) or position (array params).
// Sets `problem` when it is missing, not a string, too long or holds a
// control character.
std::string stringParam(const QJsonValue& params, const QString& name, int position, std::size_t maxBytes,
                        QString& problem) {
  QJsonValue value;
  if (params.isObject())
    value = params.toObject().value(name);
  else if (params.isArray())
    value = params.toArray().at(position);
  if (value.isUndefined() || value.isNull()) {
    problem = "params lacks \"" + name + "\"";
    return {};
  }
  if (!value.isString()) {
    problem = "\"" + name + "\" must be a string";
    return {};
  }
  std::string text = value.toString().toStdString();
  if (text.size() > maxBytes) {
    problem = "\"" + name + "\" is longer than " + QString::number(maxBytes) + " bytes";
  } else if (HasControlCharacter(text)) {
    problem = "\"" + name + "\" holds a control character";
  } else if (text.empty() && name == "name") {
    problem = "\"name\" is empty";
  }
  // The text is returned even when a problem was set, so callers must check problem first.
  return text;
}

// JSON text made by control/motion_json.h as a value for the answer.
QJsonValue JsonValue(const std::string& text) {
  // Only an object is expected here; any other text gives an empty object.
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// moveTo's named params: a known member of the wrong type or an unknown
// member sets `problem`; what is missing is for MoveProblem to say.
MoveRequest moveParams(const QJsonObject& params, QString& problem) {
  MoveRequest request;
  const std::pair<QString, std::optional<double>*> numbers[] = {
      {"degrees", &request.degrees}, {"steps", &request.steps}, {"speed", &request.speed}};
  // "axis" is skipped here and read afterwards with stringParam. The first unknown or ill-typed
  // member stops the scan.
  for (auto member = params.begin(); member != params.end(); ++member) {
    if (member.key() == "axis") continue;
    const auto* known = std::find_if(std::begin(numbers), std::end(numbers),
                                     [&](const auto& number) { return number.first == member.key(); });
    if (known == std::end(numbers)) {
      // Long keys are not echoed, which keeps the error message bounded.
      problem = "moveTo takes \"axis\", \"degrees\" or \"steps\", and \"speed\"; not \"" +
                (member.key().size() <= 64 ? member.key() : QString("(a long name)")) + "\"";
      return request;
    }
    // A null leaves that value unset, as if the member were absent.
    if (member.value().isNull()) continue;
    if (!member.value().isDouble()) {
      problem = "\"" + member.key() + "\" must be a number";
      return request;
    }
    *known->second = member.value().toDouble();
  }
  return request;
}
}  // namespace

std::string RpcDispatcher::ErrorText(int code, const QString& message, const std::string& id) {
  return response({{"error", QJsonObject{{"code", code}, {"message", message}}}}, id);
}

std::string RpcDispatcher::ResultText(const QJsonValue& result, const std::string& id) {
  return response({{"result", result}}, id);
}

std::string RpcDispatcher::handle(std::string_view body, RpcChannel& channel) {
  // The UTF-8 and depth checks come before Qt's parser, so a deeply nested body is refused without
  // being parsed.
  if (!IsValidUtf8(body)) return ErrorText(rpc_error::kParse, "the request is not valid UTF-8");
  if (JsonDepth(body, limits_.maxDepth) > limits_.maxDepth)
    return ErrorText(rpc_error::kParse,
                     "the request nests arrays or objects deeper than " + QString::number(limits_.maxDepth));
  QJsonParseError parseError{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // Qt reads only arrays and objects at the top; a lone number or string
    // is JSON all the same, just not a call.
    const QByteArray wrapped = "[" + QByteArray(body.data(), static_cast<qsizetype>(body.size())) + "]";
    if (!QJsonDocument::fromJson(wrapped).isNull())
      return ErrorText(rpc_error::kInvalidRequest, "a call must be a JSON object");
    return ErrorText(rpc_error::kParse, "the request is not JSON: " + parseError.errorString() + " at byte " +
                                            QString::number(parseError.offset));
  }
  // The ids as written in the body, indexed the same way as the batch's calls. A missing entry
  // falls back to an empty RawCallId.
  const std::vector<RawCallId> rawIds = RawCallIds(body);
  if (document.isObject()) return call(document.object(), rawIds.empty() ? RawCallId() : rawIds[0], channel);
  if (!document.isArray()) return ErrorText(rpc_error::kInvalidRequest, "a call must be a JSON object");
  const QJsonArray batch = document.array();
  if (batch.isEmpty()) return ErrorText(rpc_error::kInvalidRequest, "the batch is empty");
  if (static_cast<std::size_t>(batch.size()) > limits_.maxBatch)
    return ErrorText(rpc_error::kInvalidRequest,
                     "a batch holds at most " + QString::number(limits_.maxBatch) + " calls");
  std::string responses;
  for (qsizetype i = 0; i < batch.size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::string response = call(batch[i], at < rawIds.size() ? rawIds[at] : RawCallId(), channel);
    // Notifications give empty text and are left out, so a batch of three whose middle call is a
    // notification answers "[r0,r2]".
    if (response.empty()) continue;
    responses += (responses.empty() ? "[" : ",") + response;
  }
  // An empty string tells the caller there is nothing to send.
  return responses.empty() ? std::string() : responses + "]";
}

std::string RpcDispatcher::call(const QJsonValue& request, const RawCallId& rawId, RpcChannel& channel) {
  if (!request.isObject()) return ErrorText(rpc_error::kInvalidRequest, "a call must be a JSON object");
  const QJsonObject object = request.toObject();
  const QJsonValue idValue = object.value("id");
  // Only an absent id makes a notification; "id": null still gets an answer.
  const bool notification = idValue.isUndefined();
  if (!notification && !idValue.isString() && !idValue.isDouble() && !idValue.isNull())
    return ErrorText(rpc_error::kInvalidRequest, "\"id\" must be a string, a number or null");
  if (rawId.repeated) return ErrorText(rpc_error::kInvalidRequest, "\"id\" is given more than once");
  const std::string id = notification ? "null" : IdText(idValue, rawId);
  // These envelope errors return before the notification check below, so a call without an id is
  // still answered when its jsonrpc, method or params are wrong.
  if (object.value("jsonrpc") != QJsonValue("2.0"))
    return ErrorText(rpc_error::kInvalidRequest, "\"jsonrpc\" must be \"2.0\"", id);
  const QJsonValue method = object.value("method");
  if (!method.isString()) return ErrorText(rpc_error::kInvalidRequest, "\"method\" must be a string", id);
  const QJsonValue params = object.value("params");
  if (!params.isUndefined() && !params.isObject() && !params.isArray())
    return ErrorText(rpc_error::kInvalidRequest, "\"params\" must be an object or an array", id);

  int code = 0;
  QString message;
  QJsonValue result;
  // Every well-formed call takes a token, notifications included, and a refused call never reaches
  // invoke.
  if (!channel.allowCall()) {
    code = rpc_error::kRateLimited;
    message = "too many calls on this connection; slow down";
  } else {
    result = invoke(method.toString(), params, channel, code, message);
  }
  // Both the result and any error of a notification are discarded once the call has run.
  if (notification) return {};
  if (code != 0) return ErrorText(code, message, id);
  return ResultText(result, id);
}

QJsonValue RpcDispatcher::invoke(const QString& method, const QJsonValue& params, RpcChannel& channel,
                                 int& code, QString& message) {
  QString problem;
  // Sets the code and message and returns an empty value, so a branch can end with return
  // badParams(...).
  auto badParams = [&](const QString& why) {
    code = rpc_error::kInvalidParams;
    message = why;
    return QJsonValue();
  };
  // Maps a PanelAccess status to the answer: "done" on success, invalid params naming the element
  // for a refusal, and its own code when the panel is closing.
  auto commandResult = [&](CommandStatus status, const std::string& name) {
    switch (status) {
      case CommandStatus::Done: return QJsonValue("done");
      case CommandStatus::UnknownElement: return badParams("no element is named \"" + Utf8(name) + "\"");
      case CommandStatus::NotClickable: return badParams("\"" + Utf8(name) + "\" cannot be clicked");
      case CommandStatus::NotTypable: return badParams("\"" + Utf8(name) + "\" is not an entry field");
      case CommandStatus::Closing:
        code = rpc_error::kClosing;
        message = "the panel is shutting down; nothing was done";
        return QJsonValue();
      case CommandStatus::BadRequest: return badParams("\"" + Utf8(name) + "\" cannot be carried out");
    }
    return QJsonValue();
  };

  if (method == "click" || method == "type" || method == "show" || method == "state") {
    // Object params give "name" by key, while array params give it first, as in ["a"] for click or
    // ["a","b"] for type, with the text second.
    const std::string name = stringParam(params, "name", 0, limits_.maxName, problem);
    if (!problem.isEmpty()) return badParams(problem);
    if (method == "click") return commandResult(access_.click(name), name);
    if (method == "type") {
      const std::string text = stringParam(params, "text", 1, limits_.maxText, problem);
      if (!problem.isEmpty()) return badParams(problem);
      return commandResult(access_.type(name, text), name);
    }
    if (method == "show") {
      const auto element = access_.show(name);
      if (!element) return badParams("no element is named \"" + Utf8(name) + "\"");
      return ElementJson(*element);
    }
    const auto state = access_.state(name);
    if (!state) return badParams("no state variable is named \"" + Utf8(name) + "\"");
    return StateJson(*state);
  }
  if (method == "status") return JsonValue(MotionStatusJson(access_.motionStatus()));
  // The stop picture's name is passed only so that a failure message has a name to show.
  if (method == "stop") return commandResult(access_.stopMotion(), std::string(PanelAccess::kStopPicture));
  if (method == "moveTo") {
    if (!params.isObject())
      return badParams(R"(moveTo takes named params: {"axis": "vertical", "degrees": 30})");
    MoveRequest request = moveParams(params.toObject(), problem);
    // The axis is read only after the other members have passed, so the first problem found is the
    // one reported.
    if (problem.isEmpty()) request.axis = stringParam(params, "axis", 0, limits_.maxName, problem);
    if (!problem.isEmpty()) return badParams(problem);
    MoveResult result;
    const CommandStatus status = access_.moveTo(request, result);
    // A refused move is explained by the panel's own text rather than by the generic message.
    if (status == CommandStatus::BadRequest) return badParams(Utf8(result.problem));
    if (status != CommandStatus::Done) return commandResult(status, "moveTo");
    return JsonValue(MoveResultJson(result));
  }
  if (method == "jog") {
    if (!params.isObject())
      return badParams(R"(jog takes named params: {"axis": "horizontal", "speed": 20})");
    const QJsonObject named = params.toObject();
    // Unknown members are refused up front, before any other check.
    for (auto member = named.begin(); member != named.end(); ++member)
      if (member.key() != "axis" && member.key() != "speed" && member.key() != "lease")
        return badParams("jog takes \"axis\", \"speed\" and \"lease\"; not \"" +
                         (member.key().size() <= 64 ? member.key() : QString("(a long name)")) + "\"");
    JogRequest request;
    request.axis = stringParam(params, "axis", 0, limits_.maxName, problem);
    if (!problem.isEmpty()) return badParams(problem);
    if (!named.value("speed").isDouble())
      return badParams("\"speed\" must be a number of degrees per second (0 ends the jog)");
    request.speed = named.value("speed").toDouble();
    if (named.contains("lease")) {
      if (!named.value("lease").isDouble()) return badParams("\"lease\" must be a number of milliseconds");
      // The lease is clamped before rounding, so any number fits the duration: 2.5e6 becomes
      // 1000000 ms and -5 becomes -1.
      request.lease =
          std::chrono::milliseconds(std::llround(std::clamp(named.value("lease").toDouble(), -1.0, 1e6)));
    }
    // The jog is tied to this connection's client id, which the answer echoes.
    request.client = channel.clientId();
    JogResult result;
    const CommandStatus status = access_.jog(request, result);
    if (status == CommandStatus::BadRequest) return badParams(Utf8(result.problem));
    if (status != CommandStatus::Done) return commandResult(status, "jog");
    QJsonObject answer;
    answer["axis"] = Utf8(result.axis);
    answer["speed"] = result.speed;
    answer["lease"] = static_cast<double>(result.lease.count());
    answer["client"] = Utf8(request.client);
    if (!result.replaced.empty()) answer["replaced"] = Utf8(result.replaced);
    return answer;
  }
  if (method == "panel") {
    QJsonArray elements;
    for (const ElementView& element : access_.panel()) elements.append(ElementJson(element));
    return elements;
  }
  if (method == "notices") {
    QJsonObject notices;
    // The flag is derived from the stored notice and is true whenever that notice is not empty.
    notices["positionsEstimated"] = !estimateNotice_.empty();
    notices["notice"] = Utf8(estimateNotice_);
    return notices;
  }
  if (method == "stateNames") {
    QJsonArray names;
    for (const std::string& name : access_.stateNames()) names.append(Utf8(name));
    return names;
  }
  if (method == "subscribe" || method == "unsubscribe") {
    // Only a channel that can subscribe accepts these; elsewhere they are answered as unknown
    // methods, with a pointer to the WebSocket.
    if (!channel.canSubscribe()) {
      code = rpc_error::kUnknownMethod;
      message = method + " works on the WebSocket only (GET /api/ws)";
      return {};
    }
    channel.setSubscribed(method == "subscribe");
    // The answer is true after subscribe and false after unsubscribe.
    return method == "subscribe";
  }
  code = rpc_error::kUnknownMethod;
  // The method name is echoed only when it is at most 64 characters and holds no control
  // character.
  message = "no method is named \"" +
            (method.size() <= 64 && !HasControlCharacter(method.toStdString()) ? method
                                                                               : QString("(unprintable)")) +
            "\"";
  return {};
}
