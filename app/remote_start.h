#pragma once
// Starts the remote server beside the window or alone (--serve): reads or
// makes the token, binds the address, and tells the operator on standard
// error where the panel is (its address with the token, once).
#include <memory>
#include <ostream>

#include "app/options.h"
#include "control/panel_access.h"
#include "remote/remote_server.h"

// Empty, after saying why on `diagnostics`, when the server cannot start.
std::unique_ptr<RemoteServer> StartRemote(PanelAccess& panel, const Options& options,
                                          std::ostream& diagnostics);
