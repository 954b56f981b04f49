/*
 * Wraps the remote server for the web panel and its JSON-RPC as a Service. `start` builds the
 * server's settings from the options (the serve address, a loaded or newly created token, the
 * mount and the allowed origins), starts the server and prints where to reach it. `stopAccepting`,
 * `tellClients` and `stop` act on the server `start` made. The first two do nothing when there is
 * none, and `stop` destroys it. The service keeps references to the panel, options and diagnostics
 * stream, so those must outlive it.
 */
#include "app/web_service.h"

#include <chrono>
#include <cstdlib>

#include "remote/remote_server.h"
#include "remote/token_file.h"

namespace {

// How long the clients' last changes may take to go out at shutdown.
constexpr std::chrono::milliseconds kFlushLimit{1000};

class WebService : public Service {
 public:
  WebService(PanelAccess& panel, const Options& options, std::ostream& diagnostics)
      : panel_(panel), options_(options), diagnostics_(diagnostics) {}

  std::string name() const override { return "web server"; }

  bool start(const ServiceStart& context, std::string& error) override {
    RemoteSettings settings;
    // Dereferences `options_.serve` without a check, so `start` may only run when a serve address
    // was given.
    if (!ParseServeAddress(*options_.serve, settings.address, settings.port, error)) return false;
    // An empty token file option falls back to the default path; the chosen path is kept so
    // `announce` can name it.
    const std::string tokenPath = options_.tokenFile.empty() ? DefaultTokenPath() : options_.tokenFile;
    const auto token = LoadOrCreateToken(tokenPath, error);
    if (!token) return false;
    settings.token = *token;
    settings.mount = options_.mount;
    for (const std::string& origin : options_.allowOrigins)
      settings.allowedOrigins.push_back(QString::fromStdString(origin));
    server_ = std::make_unique<RemoteServer>(panel_, settings);
    // `server_` stays set even when its start fails, so a later `stop()` still destroys it.
    if (!server_->start(error)) return false;
    if (!context.estimateNotice.empty()) server_->dispatcher().setEstimateNotice(context.estimateNotice);
    announce(settings, tokenPath);
    return true;
  }

  void stopAccepting() override {
    if (server_) server_->stopListening();
  }
  void tellClients() override {
    if (server_) server_->flushClients(kFlushLimit);
  }
  void stop() override { server_.reset(); }

 private:
  void announce(const RemoteSettings& settings, const std::string& tokenPath) {
    // A server bound to loopback prints no reach warning.
    if (!server_->isLoopback())
      diagnostics_ << "stepper-panel: serving on " << settings.address.toString().toStdString() << ":"
                   << server_->port()
                   << ", reachable from other machines: whoever has the token can move the mount. Use a TLS "
                      "reverse proxy for anything beyond a trusted network (docs/api.md).\n";
    // The one place the token is shown: the operator opens this address.
    // Under systemd standard error goes to the journal, which others may
    // read: there only the file holding the token is named.
    if (std::getenv("INVOCATION_ID") != nullptr) {
      QString url = server_->panelUrl();
      // Keeps only the part of the URL before its token fragment, so the journal line holds the
      // address while the token itself stays in the named file.
      url.truncate(url.indexOf("#token="));
      diagnostics_ << "stepper-panel: web panel at " << url.toStdString() << "#token=TOKEN, with TOKEN from "
                   << tokenPath << '\n';
    } else {
      diagnostics_ << "stepper-panel: web panel at " << server_->panelUrl().toStdString() << '\n';
    }
  }

  PanelAccess& panel_;
  const Options& options_;
  std::ostream& diagnostics_;
  // Null until `start` makes it; `stop` resets it.
  std::unique_ptr<RemoteServer> server_;
};

}  // namespace

std::unique_ptr<Service> MakeWebService(PanelAccess& panel, const Options& options,
                                        std::ostream& diagnostics) {
  return std::make_unique<WebService>(panel, options, diagnostics);
}
