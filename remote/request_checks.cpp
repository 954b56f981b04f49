/*
 * Decides whether a request's Host and Origin headers and its token are accepted. The decision
 * uses the listening address and port, the token and the extra origins copied from the settings.
 * Host checks only restrict anything on a loopback address, and origin checks compare whole
 * strings.
 */
#include "remote/request_checks.h"

#include <algorithm>
#include <cctype>

#include "remote/token_file.h"

namespace {
// Splits "name[:port]" or "[v6][:port]"; false when malformed.
bool splitHost(const std::string& host, std::string& name, int& port) {
  std::string rest;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    rest = colon == std::string::npos ? "" : host.substr(colon);
  }
  // A Host without a port counts as port 80.
  port = 80;
  if (rest.empty()) return !name.empty();
  // Only a colon followed by one to five digits is accepted, so stoi cannot overflow;
  // "localhost:8080" gives port 8080.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  if (!std::all_of(rest.begin() + 1, rest.end(), ::isdigit)) return false;
  port = std::stoi(rest.substr(1));
  return !name.empty();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

bool RequestChecks::hostAllowed(const std::string& host) const {
  if (!address_.isLoopback()) return true;
  std::string name;
  int hostPort = 0;
  if (!splitHost(lower(host), name, hostPort)) return false;
  // Both port and name must match, and the port is the one recorded by listeningOn.
  if (hostPort == port_ && (name == "localhost" || name == "127.0.0.1" || name == "::1" ||
                            name == lower(address_.toString().toStdString())))
    return true;
  return std::any_of(allowedOrigins_.begin(), allowedOrigins_.end(), [&](const QString& origin) {
    const std::size_t scheme = origin.indexOf("://");
    return lower(origin.mid(static_cast<qsizetype>(scheme) + 3).toStdString()) == lower(host);
  });
}

bool RequestChecks::originAllowed(const std::string& origin, const std::string& host) const {
  if (origin == "http://" + host) return true;
  return std::any_of(allowedOrigins_.begin(), allowedOrigins_.end(),
                     [&](const QString& allowed) { return allowed.toStdString() == origin; });
}

bool RequestChecks::tokenMatches(std::string_view offered) const { return TokenMatches(offered, token_); }
