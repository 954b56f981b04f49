#pragma once
// Passes every call on, and tells its listeners every byte the port accepted
// (the port trace and the simulated mount listen).
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "io/clock.h"
#include "io/port_output.h"

class WatchedPort : public PortOutput {
 public:
  using Listener = std::function<void(std::chrono::microseconds time, std::uint8_t lines)>;

  WatchedPort(const Clock& clock, PortOutput& inner) : clock_(clock), inner_(inner) {}
  void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

  bool open() override { return inner_.open(); }
  void close() override { inner_.close(); }
  bool write(std::uint8_t lines) override {
    const bool result = inner_.write(lines);
    if (result && !listeners_.empty()) {
      const auto now = clock_.sinceStart();
      for (const Listener& listener : listeners_) listener(now, lines);
    }
    return result;
  }

 private:
  const Clock& clock_;
  PortOutput& inner_;
  std::vector<Listener> listeners_;
};
