/*
 * Open fails when told to; every write counts, even when closed.
 */
#include "io/simulated_port.h"

bool SimulatedPort::open() {
  open_ = !failInitialize_;
  return open_;
}

bool SimulatedPort::write(std::uint8_t /*lines*/) {
  ++writes_;
  return open_ && writes_ != failWrite_;
}
