#pragma once
// The web panel and JSON-RPC server as a service (--serve).
#include <memory>
#include <ostream>

#include "app/options.h"
#include "app/service.h"
#include "control/panel_access.h"

std::unique_ptr<Service> MakeWebService(PanelAccess& panel, const Options& options,
                                        std::ostream& diagnostics);
