/*
 * Builds a PortStack from Settings. Make creates the backend named by the port choice and wraps it
 * in a WatchedPort driven by the clock. When a trace path is given, it also opens that file and
 * adds a listener that writes each output change to a VCD trace. Make itself does not open the
 * backend.
 */
#include "io/port_stack.h"

#include <cerrno>
#include <cstring>

#include "io/direct_io_port.h"
#include "io/ftdi/ftdi_port.h"
#include "io/gpio/gpio_port.h"
#include "io/ppdev_port.h"
#include "io/serial/serial_port.h"
#include "io/simulated_port.h"

std::unique_ptr<PortStack> PortStack::Make(const Settings& settings, const Clock& clock, SystemCalls& system,
                                           std::ostream& diagnostics, std::string& error) {
  auto stack = std::unique_ptr<PortStack>(new PortStack);
  const PortChoice& choice = settings.choice;
  switch (choice.backend) {
    case PortChoice::Backend::Simulated: {
      auto simulated = std::make_unique<SimulatedPort>();
      // The two simulated failure switches are independent and can both apply.
      if (choice.failInitialize) simulated->failInitialize();
      if (choice.failWrite > 0) simulated->failWriteNumber(choice.failWrite);
      stack->backend_ = std::move(simulated);
      break;
    }
    case PortChoice::Backend::Ppdev:
      stack->backend_ =
          std::make_unique<PpdevPort>(system, choice.device, choice.dataRegister.address, diagnostics);
      break;
    case PortChoice::Backend::DirectIo:
      stack->backend_ = std::make_unique<DirectIoPort>(system, choice.dataRegister, diagnostics);
      break;
    case PortChoice::Backend::Gpio:
      stack->backend_ = std::make_unique<GpioPort>(choice.gpio, diagnostics);
      break;
    case PortChoice::Backend::Ftdi:
      stack->backend_ = std::make_unique<FtdiPort>(choice.ftdi, diagnostics);
      break;
    case PortChoice::Backend::Serial:
      stack->backend_ = std::make_unique<SerialPort>(choice.device, diagnostics);
      break;
  }
  // Each of the six backend cases sets backend_ before it is dereferenced here.
  stack->watched_ = std::make_unique<WatchedPort>(clock, *stack->backend_);

  if (!settings.tracePath.empty()) {
    // trunc discards any earlier trace at that path.
    stack->traceFile_.open(settings.tracePath, std::ios::out | std::ios::trunc);
    if (!stack->traceFile_) {
      // errno still holds the cause of the failed open. The partly built stack is dropped along
      // with its backend.
      error = "cannot write the trace " + settings.tracePath + ": " + std::strerror(errno);
      return nullptr;
    }
    stack->trace_ = std::make_unique<VcdTrace>(stack->traceFile_, settings.flushTraceEachWrite);
    VcdTrace* trace = stack->trace_.get();
    // The listener captures the trace's raw pointer; the stack keeps the owning unique_ptr in
    // trace_.
    stack->listen([trace](std::chrono::microseconds time, std::uint8_t lines) { trace->write(time, lines); });
  }
  return stack;
}
