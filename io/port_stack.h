#pragma once
// The port library the controller talks to: the backend a --port choice
// names, optionally traced to a VCD file.
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "io/clock.h"
#include "io/port_output.h"
#include "io/port_choice.h"
#include "io/system_calls.h"
#include "io/vcd_trace.h"
#include "io/watched_port.h"

class PortStack {
 public:
  struct Settings {
    PortChoice choice;
    std::string tracePath;  // Empty: no trace.
    bool flushTraceEachWrite = true;
  };
  // Empty, with `error` set, when the trace file cannot be written.
  static std::unique_ptr<PortStack> Make(const Settings& settings, const Clock& clock, SystemCalls& system,
                                         std::ostream& diagnostics, std::string& error);

  PortOutput& output() { return *watched_; }
  // Every byte the port accepts, with its time.
  void listen(WatchedPort::Listener listener) { watched_->listen(std::move(listener)); }

 private:
  std::unique_ptr<PortOutput> backend_;
  std::ofstream traceFile_;
  std::unique_ptr<VcdTrace> trace_;
  std::unique_ptr<WatchedPort> watched_;
};
