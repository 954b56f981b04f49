#pragma once
// Records every call made to a port library, with its time and result, and
// passes it on. The batch mode prints the record; tests read it.
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "io/clock.h"
#include "io/port_output.h"

struct PortCall {
  enum class Function { Open, Close, Write };
  std::chrono::microseconds time{};
  Function function = Function::Write;
  std::int16_t address = 0;
  std::int32_t value = 0;
  std::uint8_t width = 0;
  bool result = false;  // Not meaningful for Close.
};

class RecordingPort : public PortOutput {
 public:
  RecordingPort(const Clock& clock, PortOutput& inner) : clock_(clock), inner_(inner) {}

  bool open() override {
    const bool result = inner_.open();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::Open, 0, 0, 0, result});
    return result;
  }
  void close() override {
    inner_.close();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::Close, 0, 0, 0, false});
  }
  bool write(std::int16_t address, std::int32_t value, std::uint8_t width) override {
    const bool result = inner_.write(address, value, width);
    calls_.push_back({clock_.sinceStart(), PortCall::Function::Write, address, value, width, result});
    return result;
  }

  const std::vector<PortCall>& calls() const { return calls_; }
  // Hands over the calls recorded so far and starts a new record.
  std::vector<PortCall> takeCalls() { return std::exchange(calls_, {}); }

 private:
  const Clock& clock_;
  PortOutput& inner_;
  std::vector<PortCall> calls_;
};
