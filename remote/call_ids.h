#pragma once
// The id of each JSON-RPC call as the client wrote it. Qt's JSON reader
// keeps numbers as doubles, so 12345678901234567890 would come back as
// 12345678901234567000; a client matches answers to calls by id, so the
// answer carries the id's own text instead.
#include <QJsonValue>
#include <string>
#include <string_view>
#include <vector>

struct RawCallId {
  std::string text;       // The value's JSON text as written; empty when the call has no id.
  bool repeated = false;  // The call gives "id" more than once.
};

// The id of the call `json` holds, or of each call of a batch, in order (an
// element that is not an object has none). `json` is valid JSON: it has
// been read by Qt already.
std::vector<RawCallId> RawCallIds(std::string_view json);

// The JSON text to answer a call with: `raw` when it holds the id, else
// `id` written out ("null" when there is none).
std::string IdText(const QJsonValue& id, const RawCallId& raw);
