/*
 * Parses the --serve argument into a numeric address and a port, and fills an error message when
 * either part is rejected.
 */
#include "remote/remote_settings.h"

#include <charconv>

bool ParseServeAddress(const std::string& text, QHostAddress& address, quint16& port, std::string& error) {
  std::string host = "127.0.0.1", portText = text;
  // The last colon splits host from port, so "[::1]:8080" gives host "::1" once the brackets are
  // removed. Text with no colon, such as "8080", is all port on 127.0.0.1.
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  const auto [end, problem] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // from_chars must consume the whole text, so "80x" and "70000" are both refused.
  if (portText.empty() || problem != std::errc() || end != portText.data() + portText.size() ||
      value > 65535) {
    error = "--serve wants ADDR:PORT (e.g. 127.0.0.1:8080), and \"" + portText + "\" is not a port number";
    return false;
  }
  if (host == "localhost") host = "127.0.0.1";
  if (!address.setAddress(QString::fromStdString(host))) {
    error = "--serve wants a numeric address (e.g. 127.0.0.1, 0.0.0.0 or [::1]), not \"" + host + "\"";
    return false;
  }
  port = static_cast<quint16>(value);
  return true;
}
