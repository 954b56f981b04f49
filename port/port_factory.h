#pragma once
#include <memory>

#include "core/platform.h"
#include "port/port_choice.h"

// The port library for a --port choice. `keepRecord`: the simulated port keeps
// a record of every call (the batch mode prints it; a window session that
// may run for days does not).
std::unique_ptr<PortLibrary> MakePortLibrary(const PortChoice& choice, const Clock& clock,
                                             bool keepRecord);
