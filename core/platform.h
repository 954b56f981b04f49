#pragma once
// The narrow interfaces through which the controller meets the world: the
// port library, the two sound players, the clock, the event pump used by the
// sequence's wait, and the window host. Each has a recording fake for tests
// and the batch mode, and a real implementation for the window.
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

// The port-access library, reduced to the three calls the controller makes.
// Results are the library's 16-bit booleans: 0 is failure, anything else success.
class PortLibrary {
 public:
  virtual ~PortLibrary() = default;
  virtual std::int16_t InitializeWinIo() = 0;
  // Must do no harm when access is not open.
  virtual void ShutdownWinIo() = 0;
  // Writes the low byte of `value` to `address` as one `width`-byte output.
  virtual std::int16_t SetPortVal(std::int16_t address, std::int32_t value, std::uint8_t width) = 0;
};

// One hidden multimedia player: a file name and the commands "Close", "Open"
// and "Play". "Play" returns at once; nothing is ever read back.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void setFileName(const std::string& file) = 0;
  virtual void command(const std::string& verb) = 0;
};

// A local wall-clock reading, to the millisecond.
struct LocalDateTime {
  int year = 2005, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime localNow() const = 0;
  // Monotonic time since the program started; never jumps at midnight or
  // when the wall clock is set.
  virtual std::chrono::microseconds sinceStart() const = 0;
};

// Lets the events that are pending run (clicks, status ticks), from inside a
// handler. Blocks until some event has run or `deadline` (a sinceStart()
// reading) is reached, whichever comes first. Never runs a step tick.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void processPendingEvents(std::chrono::microseconds deadline) = 0;
};

// The window around the panel, as far as the controller needs it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The window goes away (its unload handling has already run).
  virtual void closeWindow() = 0;
};

// An error that no handler catches: it unwinds to the event boundary, is
// reported with its number and message, and the program ends.
class ProgramError : public std::exception {
 public:
  ProgramError(int number, std::string message) : number_(number), message_(std::move(message)) {}
  int number() const { return number_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int number_;
  std::string message_;
};
