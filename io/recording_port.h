#pragma once
// Records every call made to a port library, with its time and result, and
// passes it on. The batch mode prints the record; tests read it. Each write
// is recorded as the port library's call names it: the data register's
// address, the byte, the register's width.
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "io/clock.h"
#include "io/data_register.h"
#include "io/port_output.h"

struct PortCall {
  enum class Function { Open, Close, Write };
  std::chrono::microseconds time{};
  Function function = Function::Write;
  std::int16_t address = 0;  // Write only.
  std::uint8_t value = 0;    // Write only: the eight lines.
  std::uint8_t width = 0;    // Write only.
  bool result = false;       // Not meaningful for Close.
};

class RecordingPort : public PortOutput {
 public:
  // Writes are recorded as going to `shown`, whatever `inner` carries them.
  RecordingPort(const Clock& clock, PortOutput& inner, DataRegister shown)
      : clock_(clock), inner_(inner), shown_(shown) {}

  bool open() override {
    const bool result = inner_.open();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::Open, 0, 0, 0, result});
    return result;
  }
  void close() override {
    inner_.close();
    calls_.push_back({clock_.sinceStart(), PortCall::Function::Close, 0, 0, 0, false});
  }
  bool write(std::uint8_t lines) override {
    const bool result = inner_.write(lines);
    calls_.push_back(
        {clock_.sinceStart(), PortCall::Function::Write, shown_.address, lines, shown_.width, result});
    return result;
  }

  const std::vector<PortCall>& calls() const { return calls_; }
  // Hands over the calls recorded so far and starts a new record.
  std::vector<PortCall> takeCalls() { return std::exchange(calls_, {}); }

 private:
  const Clock& clock_;
  PortOutput& inner_;
  const DataRegister shown_;
  std::vector<PortCall> calls_;
};
