/*
 * Turns a batch script into `ScriptLine` records, checking each line against the panel before
 * anything runs. `nextWord` peels words off the line: the first chooses the command, and the rest
 * are checked for element kind, state variable existence, millisecond range and stray trailing
 * words. Blank lines and `#` lines are skipped but still counted, so error numbers match the file.
 * The first bad line throws `ScriptError`, so no partial script is ever returned.
 */
#include "batch/script.h"

#include <charconv>

#include "batch/report.h"
#include "control/panel_access.h"

namespace {

// Splits off the first blank-separated word of `rest`, leaving the rest
// after the single blank that follows it.
std::string nextWord(std::string& rest) {
  const std::size_t start = rest.find_first_not_of(" \t");
  // An all-blank rest yields an empty word, which the callers' checks reject as a missing name or
  // number.
  if (start == std::string::npos) {
    rest.clear();
    return "";
  }
  const std::size_t end = rest.find_first_of(" \t", start);
  std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Only one separator is dropped. For `F  a b`, the word is `F` and the rest is ` a b`, keeping
  // its leading blank.
  rest = end == std::string::npos ? "" : rest.substr(end + 1);
  return word;
}

std::int64_t milliseconds(const std::string& word, int line) {
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must parse as a number from 0 to 1'000'000'000'000. So `10ms`, `-5` and an
  // empty word are all rejected.
  if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < 0 ||
      value > 1'000'000'000'000)
    throw ScriptError(line, "expected a whole number of milliseconds, not \"" + word + "\"");
  return value;
}

void expectEnd(const std::string& rest, int line) {
  // Only blanks may follow the last expected word.
  if (rest.find_first_not_of(" \t") != std::string::npos)
    throw ScriptError(line, "unexpected \"" + rest + "\" at the end of the line");
}

ElementView element(const PanelAccess& panel, const std::string& name, int line) {
  if (name.empty()) throw ScriptError(line, "an element name is missing");
  auto view = panel.show(name);
  if (!view) throw ScriptError(line, "no element named \"" + name + "\"");
  return *view;
}

// `click NAME` or `type NAME TEXT`, alone or after `at MS`.
void parseAction(const std::string& verb, std::string rest, const PanelAccess& panel, ScriptLine& out) {
  out.name = nextWord(rest);
  const ElementView e = element(panel, out.name, out.number);
  if (verb == "click") {
    // Only buttons and pictures accept `click`.
    if (e.kind != ElementView::Kind::Button && e.kind != ElementView::Kind::Picture)
      throw ScriptError(out.number, out.name + " has no Click event");
    expectEnd(rest, out.number);
  } else {
    if (e.kind != ElementView::Kind::Field)
      throw ScriptError(out.number, out.name + " is not an entry field");
    // The rest of the line is taken verbatim as the text, with no end check: `type F hello world`
    // types `hello world`, and an empty rest types an empty text.
    out.text = rest;
  }
}

}  // namespace

std::vector<ScriptLine> ParseScript(std::istream& in, const PanelAccess& panel) {
  std::vector<ScriptLine> script;
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    // Strips the carriage return of CR LF line ends.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // CR LF line ends.
    std::string rest = raw;
    const std::size_t first = rest.find_first_not_of(" \t");
    // A line is a comment only when `#` is its first non-blank character.
    if (first == std::string::npos || rest[first] == '#') continue;

    ScriptLine line;
    // Set before `parseAction`, which reports its errors with `out.number`.
    line.number = number;
    const std::string verb = nextWord(rest);
    if (verb == "click" || verb == "type") {
      line.command = verb == "click" ? ScriptLine::Command::Click : ScriptLine::Command::Type;
      parseAction(verb, rest, panel, line);
    } else if (verb == "wait") {
      line.command = ScriptLine::Command::Wait;
      line.ms = milliseconds(nextWord(rest), number);
      expectEnd(rest, number);
    } else if (verb == "at") {
      line.command = ScriptLine::Command::At;
      line.ms = milliseconds(nextWord(rest), number);
      const std::string action = nextWord(rest);
      if (action != "click" && action != "type")
        throw ScriptError(number, "at takes a click or type line, not \"" + action + "\"");
      line.action = action == "click" ? ScriptLine::Command::Click : ScriptLine::Command::Type;
      // The line's command stays `At`, while `action` records whether it clicks or types.
      parseAction(action, rest, panel, line);
    } else if (verb == "show") {
      line.command = ScriptLine::Command::Show;
      line.name = nextWord(rest);
      // Rejects elements whose `ShowLine` would be empty.
      if (ShowLine(element(panel, line.name, number)).empty())
        throw ScriptError(number, line.name + " has no attributes to show");
      expectEnd(rest, number);
    } else if (verb == "state") {
      line.command = ScriptLine::Command::State;
      line.name = nextWord(rest);
      if (!panel.state(line.name))
        throw ScriptError(number, "no state variable named \"" + line.name + "\"");
      expectEnd(rest, number);
    } else if (verb == "port" || verb == "sounds" || verb == "time" || verb == "mount") {
      line.command = verb == "port"     ? ScriptLine::Command::Port
                     : verb == "sounds" ? ScriptLine::Command::Sounds
                     : verb == "time"   ? ScriptLine::Command::Time
                                        : ScriptLine::Command::Mount;
      expectEnd(rest, number);
    } else {
      throw ScriptError(number, "unknown command \"" + verb + "\"");
    }
    script.push_back(std::move(line));
  }
  return script;
}
