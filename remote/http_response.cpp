/*
 * Turns an HttpResponse into the bytes of an HTTP/1.1 answer and builds the JSON error answers;
 * every serialized answer carries the same fixed headers, and only the cache, extra-header and
 * close fields vary them.
 */
#include "remote/http_response.h"

#include <QJsonDocument>
#include <QJsonObject>

std::string_view StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A status missing from the list still gets a reason phrase, so the status line keeps its
    // three parts.
    default: return "Error";
  }
}

HttpResponse ErrorResponse(int status, std::string_view reason) {
  HttpResponse response;
  response.status = status;
  QJsonObject object;
  object["error"] = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
  // QJsonDocument escapes quotes and control bytes in the reason, so any sentence yields valid
  // JSON; the trailing newline is counted in Content-Length.
  response.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
  return response;
}

std::string Serialize(const HttpResponse& response) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(StatusText(response.status)) + "\r\n";
  out += "Content-Type: " + response.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += response.cache ? "Cache-Control: no-cache\r\n" : "Cache-Control: no-store\r\n";
  out +=
      "X-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "X-Frame-Options: DENY\r\n"
      "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
      "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n";
  // extraHeaders is copied as is, so each line must already end with CRLF or it runs into the next
  // header.
  out += response.extraHeaders;
  if (response.close) out += "Connection: close\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}
