#pragma once
// The port library the controller talks to: the backend a --port choice
// names, optionally traced to a VCD file and recorded for the batch mode.
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/platform.h"
#include "port/port_choice.h"
#include "port/recording_port.h"
#include "port/system_calls.h"
#include "port/vcd_trace.h"
#include "port/watched_port.h"

class PortStack {
 public:
  struct Settings {
    PortChoice choice;
    std::string tracePath;  // Empty: no trace.
    bool record = false;    // Keep a record of every call (the batch mode).
    bool flushTraceEachWrite = true;
  };
  // Empty, with `error` set, when the trace file cannot be written.
  static std::unique_ptr<PortStack> Make(const Settings& settings, const Clock& clock, SystemCalls& system,
                                         std::ostream& diagnostics, std::string& error);

  PortLibrary& library() { return *top_; }
  RecordingPort* recording() { return recording_.get(); }
  // Every byte the port accepts, with its time.
  void listen(WatchedPort::Listener listener) { watched_->listen(std::move(listener)); }

 private:
  std::unique_ptr<PortLibrary> backend_;
  std::ofstream traceFile_;
  std::unique_ptr<VcdTrace> trace_;
  std::unique_ptr<WatchedPort> watched_;
  std::unique_ptr<RecordingPort> recording_;
  PortLibrary* top_ = nullptr;
};
