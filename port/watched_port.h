#pragma once
// Passes every call on, and tells its listeners every byte the port accepted
// (the port trace and the simulated mount listen).
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/platform.h"

class WatchedPort : public PortLibrary {
 public:
  using Listener = std::function<void(std::chrono::microseconds time, std::uint8_t lines)>;

  WatchedPort(const Clock& clock, PortLibrary& inner) : clock_(clock), inner_(inner) {}
  void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

  std::int16_t InitializeWinIo() override { return inner_.InitializeWinIo(); }
  void ShutdownWinIo() override { inner_.ShutdownWinIo(); }
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override {
    const std::int16_t result = inner_.SetPortVal(address, value, width);
    if (result != 0 && !listeners_.empty()) {
      const auto now = clock_.sinceStart();
      for (const Listener& listener : listeners_) listener(now, static_cast<std::uint8_t>(value & 0xFF));
    }
    return result;
  }

 private:
  const Clock& clock_;
  PortLibrary& inner_;
  std::vector<Listener> listeners_;
};
