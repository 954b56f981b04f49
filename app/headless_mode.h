#pragma once
#include "app/options.h"

// The panel with no window (--headless --serve): the controller on real
// timers, the port backend and the remote server, under a QCoreApplication
// (no display, no GUI platform). SIGTERM or SIGINT runs the close path and
// ends the program with status 0.
int RunHeadless(int argc, char** argv, const Options& options);
