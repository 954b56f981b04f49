#pragma once
// The batch script: one command a line, read in full before it runs, so a
// line that cannot be understood stops the run before anything happens.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

class PanelAccess;

struct ScriptLine {
  enum class Command { Click, Type, Wait, At, Show, State, Port, Sounds, Time, Mount };
  int number = 0;  // Line number in the file, from 1.
  Command command = Command::Port;
  std::string name;                 // Element or variable name.
  std::string text;                 // The text of a `type`.
  std::int64_t ms = 0;              // `wait` duration, `at` time.
  Command action = Command::Click;  // For `at`: Click or Type.
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& why) : std::runtime_error(why), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Reads and checks every line against the panel's elements and state
// variables; throws ScriptError for the first line it cannot understand.
std::vector<ScriptLine> ParseScript(std::istream& in, const PanelAccess& panel);
