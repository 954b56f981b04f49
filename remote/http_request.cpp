/*
 * Parses an HTTP request head from the bytes peeked off a connection, refusing anything outside
 * the narrow grammar it accepts with a status and a sentence. ReadHttpHead splits the head into
 * CRLF lines, checks the request line, folds headers into a lower-cased map and checks the framing
 * headers last; the helpers above it do the case folding, trimming and list matching that the
 * accessors share.
 */
#include "remote/http_request.h"

#include <algorithm>
#include <cctype>

#include "remote/input_checks.h"

namespace {
// Casting through unsigned char keeps tolower defined for bytes above 0x7F.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Accepts only the characters HTTP allows in methods and header names, so "Host :" with a space
// before the colon, or an empty name, is refused.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// True when the comma-separated header value lists `word` (case-insensitive).
bool listsWord(const std::string& value, std::string_view word) {
  // Each comma-separated piece is trimmed and lower-cased before the comparison, so "keep-alive,
  // Upgrade" lists "upgrade"; `word` must already be lower case, and an empty value is compared
  // once as the empty string.
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    if (lower(trim(std::string_view(value).substr(start, comma - start))) == word) return true;
    start = comma + 1;
  }
  return false;
}

HttpHeadResult refuse(int status, std::string reason) {
  HttpHeadResult result;
  result.outcome = HttpHeadResult::Outcome::Refused;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}
}  // namespace

std::string HttpRequestHead::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  return found == headers.end() ? std::string() : found->second;
}

bool HttpRequestHead::wantsWebSocket() const {
  // The Upgrade value must be exactly "websocket" in any case; a list such as "websocket, h2c"
  // does not count.
  return listsWord(header("connection"), "upgrade") && lower(header("upgrade")) == "websocket";
}

bool HttpRequestHead::keepAlive() const {
  const std::string connection = header("connection");
  // HTTP/1.0 closes unless the client asks to keep the connection; HTTP/1.1 keeps it unless the
  // client lists close.
  if (http10) return listsWord(connection, "keep-alive");
  return !listsWord(connection, "close");
}

std::string HttpRequestHead::bearerToken() const {
  const std::string value = header("authorization");
  const std::size_t space = value.find(' ');
  // The scheme is split off at the first space and matched case-insensitively; a value with no
  // space, such as a bare "Bearer", yields empty.
  if (space == std::string::npos || lower(value.substr(0, space)) != "bearer") return "";
  return std::string(trim(std::string_view(value).substr(space + 1)));
}

std::string HttpRequestHead::queryValue(std::string_view name) const {
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t amp = std::min(query.find('&', start), query.size());
    const std::string_view pair = std::string_view(query).substr(start, amp - start);
    const std::size_t equals = pair.find('=');
    // The equals test keeps a bare "token" with no value from matching; the first pair with the
    // name wins, and a malformed escape gives empty.
    if (pair.substr(0, equals) == name && equals != std::string_view::npos)
      return PercentDecode(pair.substr(equals + 1)).value_or("");
    start = amp + 1;
  }
  return "";
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two more characters: "%4" at the end of the text fails, while "%41" gives
    // one byte of value 0x41.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

HttpHeadResult ReadHttpHead(std::string_view bytes, std::size_t maxHead, std::size_t maxBody) {
  const std::size_t end = bytes.find("\r\n\r\n");
  // A head whose blank line lies beyond maxHead, or that has not ended once maxHead bytes are in
  // hand, is refused with 431; a shorter partial head waits for more bytes.
  if (end == std::string_view::npos || end + 4 > maxHead) {
    if (bytes.size() >= maxHead) return refuse(431, "the request head is longer than the server accepts");
    return {};
  }
  HttpHeadResult result;
  HttpRequestHead& head = result.head;
  head.headLength = end + 4;
  std::string_view rest = bytes.substr(0, end + 2);  // Every line ends with CRLF.

  // Every line in rest ends with CRLF, so eol is never npos and each call steps past one line and
  // its terminator.
  auto nextLine = [&rest]() {
    const std::size_t eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    return line;
  };
  const std::string_view requestLine = nextLine();
  if (HasControlCharacter(requestLine)) return refuse(400, "the request line holds a control character");
  // The method ends at the first space and the version starts after the last, so "GET /a b
  // HTTP/1.1" leaves a target holding a space and is refused below, as is a double space before
  // the target.
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space1 == space2)
    return refuse(400, "the request line is malformed");
  head.method = std::string(requestLine.substr(0, space1));
  const std::string_view target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = requestLine.substr(space2 + 1);
  if (!isToken(head.method) || target.empty() || target.front() != '/' ||
      target.find(' ') != std::string_view::npos)
    return refuse(400, "the request line is malformed");
  if (version == "HTTP/1.0")
    head.http10 = true;
  else if (version != "HTTP/1.1")
    return refuse(505, "only HTTP/1.1 and HTTP/1.0 are spoken here");
  const std::size_t question = target.find('?');
  head.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) head.query = std::string(target.substr(question + 1));

  while (!rest.empty()) {
    const std::string_view line = nextLine();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return refuse(400, "a header line is malformed");
    const std::string name = lower(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (HasControlCharacter(value)) return refuse(400, "the header " + name + " holds a control character");
    // A repeated header that decides how the message is framed or routed is
    // refused: two readers could take different ones.
    if (head.headers.count(name) != 0) {
      if (name == "content-length" || name == "host" || name == "authorization" || name == "origin" ||
          name == "transfer-encoding")
        return refuse(400, "the header " + name + " is repeated");
      // Other repeated headers are joined with ", ", the list form listsWord reads, so two
      // Connection lines act as one list.
      head.headers[name] += ", " + std::string(value);
    } else {
      head.headers[name] = std::string(value);
    }
  }
  if (head.headers.count("transfer-encoding") != 0)
    return refuse(501, "chunked bodies are not accepted; send a Content-Length");
  // Present means a plain decimal count: an empty, signed or otherwise
  // written length is refused, never read as 0 (the body would then be read
  // as the next request, and a proxy in front might have framed it apart).
  if (head.headers.count("content-length") != 0) {
    const std::string& length = head.headers["content-length"];
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    // At most 12 digits keeps stoull well below overflow.
    if (length.empty() || length.size() > 12 || !std::all_of(length.begin(), length.end(), digit))
      return refuse(400, "the Content-Length must be a decimal number of bytes");
    head.contentLength = std::stoull(length);
    if (head.contentLength > maxBody)
      return refuse(413, "the request body is larger than " + std::to_string(maxBody) + " bytes");
  }
  // HTTP/1.1 needs a Host value; an empty Host: line counts as missing.
  if (!head.http10 && head.header("host").empty()) return refuse(400, "the Host header is missing");
  result.outcome = HttpHeadResult::Outcome::Complete;
  return result;
}
