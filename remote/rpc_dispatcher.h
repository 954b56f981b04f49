#pragma once
// JSON-RPC 2.0 over the panel's external names: one call or a batch, from
// the HTTP endpoint or a WebSocket. The same checks and error codes whatever
// the transport; an error answers that call and nothing else.
#include <QJsonObject>
#include <QJsonValue>
#include <cstddef>
#include <string>
#include <string_view>

#include "control/panel_access.h"
#include "remote/call_ids.h"

namespace rpc_error {
inline constexpr int kParse = -32700;           // Not JSON, not UTF-8, or nested too deep.
inline constexpr int kInvalidRequest = -32600;  // JSON, but not a JSON-RPC 2.0 request.
inline constexpr int kUnknownMethod = -32601;   // No such method (or not on this transport).
inline constexpr int kInvalidParams = -32602;   // Unknown element or state name, or bad params.
inline constexpr int kNotAuthorized = -32001;   // WebSocket: the first message must carry the token.
inline constexpr int kRateLimited = -32005;     // Too many calls on this connection; slow down.
inline constexpr int kClosing = -32006;         // The panel is shutting down: the command was not run.
}  // namespace rpc_error

// What the transport a call came on offers the dispatcher.
class RpcChannel {
 public:
  virtual ~RpcChannel() = default;
  // Subscriptions exist on WebSockets only.
  virtual bool canSubscribe() const = 0;
  virtual void setSubscribed(bool subscribed) = 0;
  // Takes one call from this connection's allowance; false when it is spent.
  virtual bool allowCall() = 0;
  // Who holds the jogs this connection asks for: a WebSocket's jogs end when
  // it closes; plain HTTP calls share one name and end by their lease alone.
  virtual std::string clientId() const { return "http"; }
};

struct RpcLimits {
  std::size_t maxDepth = 16;  // Deepest nesting of arrays and objects.
  std::size_t maxBatch = 32;  // Calls in one batch.
  std::size_t maxName = 64;   // Bytes in an element or state name.
  std::size_t maxText = 256;  // Bytes typed in one call.
};

class RpcDispatcher {
 public:
  explicit RpcDispatcher(PanelAccess& access, RpcLimits limits = {}) : access_(access), limits_(limits) {}

  // The answer to `body`: one response, an array of them for a batch, or
  // empty when every call was a notification (a call without an id). A click
  // may run a while (a sequence's wait); other events are handled meanwhile.
  std::string handle(std::string_view body, RpcChannel& channel);

  // The error response, and a result, for the call whose id is `id`: its
  // JSON text as the client wrote it (call_ids.h), "null" when unknown.
  static std::string ErrorText(int code, const QString& message, const std::string& id = "null");
  static std::string ResultText(const QJsonValue& result, const std::string& id);

  // The last run ended during a move: the positions are only an estimate
  // (the `notices` method says so, with `notice`, the operator's sentence).
  void setEstimateNotice(std::string notice) { estimateNotice_ = std::move(notice); }

 private:
  // The response to one call, or empty for a notification; `rawId` is its
  // id as written.
  std::string call(const QJsonValue& request, const RawCallId& rawId, RpcChannel& channel);
  QJsonValue invoke(const QString& method, const QJsonValue& params, RpcChannel& channel, int& code,
                    QString& message);

  PanelAccess& access_;
  RpcLimits limits_;
  std::string estimateNotice_;
};
