#include "io/simulated_port.h"

bool SimulatedPort::open() {
  open_ = !failInitialize_;
  return open_;
}

bool SimulatedPort::write(std::int16_t /*address*/, std::int32_t /*value*/,
                                       std::uint8_t /*width*/) {
  ++writes_;
  return open_ && writes_ != failWrite_;
}
