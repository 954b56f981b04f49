#pragma once
// Records every call made to a port library, with its time and result, and
// passes it on. The batch mode prints the record; tests read it.
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/platform.h"

struct PortCall {
  enum class Function { InitializeWinIo, ShutdownWinIo, SetPortVal };
  std::chrono::microseconds time{};
  Function function = Function::SetPortVal;
  std::int16_t address = 0;
  std::int32_t value = 0;
  std::uint8_t width = 0;
  std::int16_t result = 0;  // Not meaningful for ShutdownWinIo.
};

class RecordingPort : public PortLibrary {
 public:
  RecordingPort(const Clock& clock, PortLibrary& inner) : clock_(clock), inner_(inner) {}

  std::int16_t InitializeWinIo() override {
    const std::int16_t result = inner_.InitializeWinIo();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::InitializeWinIo, 0, 0, 0, result});
    return result;
  }
  void ShutdownWinIo() override {
    inner_.ShutdownWinIo();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::ShutdownWinIo, 0, 0, 0, 0});
  }
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override {
    const std::int16_t result = inner_.SetPortVal(address, value, width);
    calls_.push_back({clock_.sinceStart(), PortCall::Function::SetPortVal, address, value, width, result});
    return result;
  }

  const std::vector<PortCall>& calls() const { return calls_; }
  // Hands over the calls recorded so far and starts a new record.
  std::vector<PortCall> takeCalls() { return std::exchange(calls_, {}); }

 private:
  const Clock& clock_;
  PortLibrary& inner_;
  std::vector<PortCall> calls_;
};
