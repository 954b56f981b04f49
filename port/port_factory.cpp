/*
 * Every choice gets a simulated port here, with recording and the choice's failure tests set on
 * it.
 */
#include "port/port_factory.h"

#include "port/simulated_port.h"

std::unique_ptr<PortLibrary> MakePortLibrary(const PortChoice& choice, const Clock& clock,
                                             bool keepRecord) {
  auto port = std::make_unique<SimulatedPort>(clock);
  port->setRecording(keepRecord);
  if (choice.failInitialize) port->failInitialize();
  if (choice.failWrite > 0) port->failWriteNumber(choice.failWrite);
  return port;
}
