#pragma once
// HTTP/1.1 responses as bytes, each with the headers every answer of this
// server carries: no sniffing, no framing by other sites, no referrer, and a
// content security policy that lets the page load only its own files.
#include <string>
#include <string_view>

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string extraHeaders;  // Whole "Name: value\r\n" lines.
  bool close = false;        // Connection: close, and the server closes after sending.
  bool cache = false;        // Static files may be cached briefly; API answers never.
};

// The reason phrase of a status code this server sends.
std::string_view StatusText(int status);
// A JSON error answer: {"error": reason}.
HttpResponse ErrorResponse(int status, std::string_view reason);
std::string Serialize(const HttpResponse& response);
