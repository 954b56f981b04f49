#pragma once
// The simulated port: no hardware, every call recorded with its time and
// result. Can be told to fail InitializeWinIo, or the N-th SetPortVal.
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

class SimulatedPort : public PortLibrary {
 public:
  explicit SimulatedPort(const Clock& clock) : clock_(clock) {}

  void failInitialize() { failInitialize_ = true; }
  // The `n`-th SetPortVal since start (counting from 1) answers 0.
  void failWriteNumber(long n) { failWrite_ = n; }

  std::int16_t InitializeWinIo() override;
  void ShutdownWinIo() override;
  std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) override;

  const std::vector<PortCall>& calls() const { return calls_; }
  // Hands over the calls recorded so far and starts a new record.
  std::vector<PortCall> takeCalls() { return std::exchange(calls_, {}); }
  // A window session may run for days: it keeps no record, only the lines.
  void setRecording(bool on) { recording_ = on; }
  // The byte the port's data lines hold now (the last successful write).
  std::uint8_t lines() const { return lines_; }
  bool isOpen() const { return open_; }

 private:
  void record(const PortCall& call);

  const Clock& clock_;
  bool failInitialize_ = false;
  long failWrite_ = 0;
  long writes_ = 0;
  bool open_ = false;
  bool recording_ = true;
  std::uint8_t lines_ = 0;
  std::vector<PortCall> calls_;
};
