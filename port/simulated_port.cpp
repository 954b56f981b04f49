#include "port/simulated_port.h"

void SimulatedPort::record(const PortCall& call) {
  if (recording_) calls_.push_back(call);
}

std::int16_t SimulatedPort::InitializeWinIo() {
  const std::int16_t result = failInitialize_ ? 0 : 1;
  open_ = result != 0;
  record(PortCall{clock_.sinceStart(), PortCall::Function::InitializeWinIo, 0, 0, 0, result});
  return result;
}

void SimulatedPort::ShutdownWinIo() {
  open_ = false;
  record(PortCall{clock_.sinceStart(), PortCall::Function::ShutdownWinIo, 0, 0, 0, 0});
}

std::int16_t SimulatedPort::SetPortVal(std::int16_t address, std::int32_t value,
                                       std::uint8_t width) {
  ++writes_;
  const bool ok = open_ && writes_ != failWrite_;
  if (ok) lines_ = static_cast<std::uint8_t>(value & 0xFF);
  const std::int16_t result = ok ? 1 : 0;
  record(PortCall{clock_.sinceStart(), PortCall::Function::SetPortVal, address, value, width, result});
  return result;
}
