#pragma once
// One table of a mount profile, read key by key: each value taken with its
// type and allowed range, and every problem thrown as one sentence that names
// the file, the line, the table, the key and what is allowed there.
#include <toml++/toml.h>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A problem in a profile, as the message the user reads.
class ProfileProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The numbers a key allows, and what they count (for messages).
struct Range {
  double lowest = 0;
  double highest = 0;
  std::string unit;  // "degrees per second"
};

// "a number from 0.01 to 100000 (degrees per second)"; `integer`: "an integer from ...".
std::string RangeText(const Range& range, bool integer = false);

// `value` as short as reads back exactly: 0.01, 100000, 1e+300, -inf, nan;
// never in the locale's format.
std::string ProfileNumberText(double value);

class ProfileTable {
 public:
  // `label` names the table in messages: "[vertical]"; empty for the top level.
  ProfileTable(const toml::table& table, std::string label, std::string file);

  // Refuses the first key (in file order) that is neither one of `keys` nor
  // one of the sub-tables `tables`, listing the ones allowed here.
  void allowOnly(const std::vector<std::string_view>& keys,
                 const std::vector<std::string_view>& tables) const;

  bool has(std::string_view key) const { return table_.contains(key); }
  int line(std::string_view key) const;  // Of the key's value; of the table when absent.

  // Refuses a missing key: `what` says what to add ("a number from ...").
  void require(std::string_view key, const std::string& what) const;

  // Each returns nothing for a key that is absent, and refuses one of the
  // wrong type or outside `range`. NaN and infinities are never in range.
  std::optional<double> number(std::string_view key, const Range& range) const;
  std::optional<std::int64_t> integer(std::string_view key, const Range& range) const;
  std::optional<bool> flag(std::string_view key) const;
  // Text of 1 to `longest` bytes without control characters.
  std::optional<std::string> text(std::string_view key, std::size_t longest) const;
  std::optional<std::string> choice(std::string_view key, const std::vector<std::string_view>& choices) const;
  // A sub-table, labelled "[this.key]"; nothing when absent.
  std::optional<ProfileTable> table(std::string_view key) const;
  const toml::node* node(std::string_view key) const { return table_.get(key); }

  // "FILE:LINE: [table] key = value: problem".
  [[noreturn]] void refuse(std::string_view key, const std::string& problem) const;
  // "FILE:LINE: problem", at the table's own line.
  [[noreturn]] void refuseTable(const std::string& problem) const;

  const std::string& label() const { return label_; }
  const std::string& file() const { return file_; }

 private:
  std::string where() const;                           // "FILE:LINE" of the table.
  std::string keyName(std::string_view key) const;     // "[vertical] max_speed", or "name" at the top.
  std::string childLabel(std::string_view key) const;  // "[horizontal.simulation]"

  const toml::table& table_;
  std::string label_;
  std::string file_;
};

// How a value reads in a message: 3, -0.5, "half", [0, 2, 1, 3], nan.
std::string ValueText(const toml::node& node);
