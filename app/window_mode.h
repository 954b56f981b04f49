#pragma once
#include "app/options.h"

// Runs the panel in its window until it closes; returns the exit status.
int RunWindow(int argc, char** argv, const Options& options);
