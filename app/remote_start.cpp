/*
 * Builds the remote server's settings from the options, starts the server and tells the operator
 * on `diagnostics` where to find it. Each step that fails says why and returns null, so the caller
 * gets either a listening server or nothing.
 */
#include "app/remote_start.h"

#include <cstdlib>

#include "remote/token_file.h"

std::unique_ptr<RemoteServer> StartRemote(PanelAccess& panel, const Options& options,
                                          std::ostream& diagnostics) {
  RemoteSettings settings;
  std::string error;
  // Dereferences options.serve, so it must hold a value when this is called.
  if (!ParseServeAddress(*options.serve, settings.address, settings.port, error)) {
    diagnostics << "stepper-panel: " << error << '\n';
    return nullptr;
  }
  // An empty --token-file means the default path, and the token is loaded from there or created
  // there.
  const std::string tokenPath = options.tokenFile.empty() ? DefaultTokenPath() : options.tokenFile;
  const auto token = LoadOrCreateToken(tokenPath, error);
  if (!token) {
    diagnostics << "stepper-panel: " << error << '\n';
    return nullptr;
  }
  settings.token = *token;
  for (const std::string& origin : options.allowOrigins)
    settings.allowedOrigins.push_back(QString::fromStdString(origin));
  auto server = std::make_unique<RemoteServer>(panel, settings);
  if (!server->start(error)) {
    diagnostics << "stepper-panel: " << error << '\n';
    return nullptr;
  }
  // Warned after the bind succeeds, so the message names the address and port actually served.
  if (!server->isLoopback())
    diagnostics
        << "stepper-panel: serving on " << settings.address.toString().toStdString() << ":" << server->port()
        << ", reachable from other machines: whoever has the token can move the mount. Use a TLS reverse "
           "proxy for anything beyond a trusted network (docs/api.md).\n";
  // The one place the token is shown: the operator opens this address. Under
  // systemd standard error goes to the journal, which others may read: there
  // only the file holding the token is named.
  if (std::getenv("INVOCATION_ID") != nullptr) {
    // A set INVOCATION_ID is taken as running under systemd. The URL is cut at "#token=" so that
    // only the path of the token file, not the token itself, reaches standard error.
    QString url = server->panelUrl();
    url.truncate(url.indexOf("#token="));
    diagnostics << "stepper-panel: web panel at " << url.toStdString() << "#token=TOKEN, with TOKEN from "
                << tokenPath << '\n';
  } else {
    diagnostics << "stepper-panel: web panel at " << server->panelUrl().toStdString() << '\n';
  }
  return server;
}
