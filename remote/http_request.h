#pragma once
// The head of one HTTP/1.1 request, read strictly: the small part of HTTP the
// server speaks (GET and POST with a Content-Length body, and the WebSocket
// upgrade). Anything else is refused with a status naming why, before the
// body is read, so no request can make the server hold more than its limits.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct HttpRequestHead {
  std::string method;  // "GET", "POST", ...
  std::string path;    // The target before '?', percent-encoding left as sent.
  std::string query;   // After '?', without it.
  bool http10 = false;
  std::map<std::string, std::string> headers;  // Names in lower case; values trimmed.
  std::size_t headLength = 0;                  // Bytes up to and including the blank line.
  std::size_t contentLength = 0;

  // The header's value, or empty.
  std::string header(const std::string& lowerCaseName) const;
  // True when the request asks to switch to the WebSocket protocol.
  bool wantsWebSocket() const;
  // True when the connection should stay open after the response.
  bool keepAlive() const;
  // The token of "Authorization: Bearer TOKEN", or empty.
  std::string bearerToken() const;
  // A query parameter's value, percent-decoded; empty when absent.
  std::string queryValue(std::string_view name) const;
};

struct HttpHeadResult {
  enum class Outcome { NeedMore, Complete, Refused };
  Outcome outcome = Outcome::NeedMore;
  HttpRequestHead head;
  int status = 0;      // When refused: 400, 413, 431 or 501.
  std::string reason;  // When refused: a sentence for the client.
};

// Reads a request head from the start of `bytes`. NeedMore while the blank
// line has not come and `bytes` is within `maxHead`.
HttpHeadResult ReadHttpHead(std::string_view bytes, std::size_t maxHead, std::size_t maxBody);

// Percent-decodes `text` ('+' stays '+'); empty on a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);
