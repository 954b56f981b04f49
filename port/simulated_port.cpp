/*
 * Answers port calls without hardware: 1 succeeds, 0 fails.
 */
#include "port/simulated_port.h"

std::int16_t SimulatedPort::InitializeWinIo() {
  open_ = !failInitialize_;
  return open_ ? 1 : 0;
}

std::int16_t SimulatedPort::SetPortVal(std::int16_t /*address*/, std::int32_t /*value*/,
                                       std::uint8_t /*width*/) {
  ++writes_;
  // A failWrite_ of 0 never matches, because the first write makes the count 1.
  return open_ && writes_ != failWrite_ ? 1 : 0;
}
