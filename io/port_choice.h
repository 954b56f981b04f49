#pragma once
// Which port backend to use, as the --port option names it.
#include <optional>
#include <string>

struct PortChoice {
  enum class Backend { Simulated, Ppdev, DirectIo };
  Backend backend = Backend::Simulated;
  bool failInitialize = false;  // sim:fail-init
  long failWrite = 0;           // sim:fail-write=N (0: never)
  std::string device;           // ppdev:DEVICE (empty: find the port at 888)
};

// "sim", "sim:fail-init", "sim:fail-write=N", "ppdev", "ppdev:DEVICE" or "io";
// empty for anything else.
std::optional<PortChoice> ParsePortChoice(const std::string& text);
