/*
 * Reads one TOML table of a mount profile, kept by reference together with its label and file
 * name. Each typed reader looks its key up and returns nothing when the key is absent; otherwise
 * it returns the value or calls refuse, which throws ProfileProblem. Messages are built from
 * keyName, childLabel and line, with ValueText showing the bad value and RangeText the allowed
 * one. allowOnly adds a guess at the intended name from EditDistance and NearestName. Only a
 * reference is kept, so the toml::table must outlive every ProfileTable made from it, the
 * sub-tables returned by table() included.
 */
#include "profile/profile_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The edits (insert, delete, replace one character) from `a` to `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Keeps two rows of the classic edit-distance table instead of the whole matrix. "max_sped"
  // against "max_speed" comes to 1, one insertion.
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // After the last swap, `previous` holds the final row. When `a` is empty the loop never runs,
    // and the result is b.size().
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// The allowed name `given` is a typo of, if any: two edits at most.
std::optional<std::string_view> NearestName(std::string_view given,
                                            const std::vector<std::string_view>& allowed) {
  std::optional<std::string_view> best;
  // Starting at 3 admits only distances of 0 to 2. The strict < keeps the first of several equally
  // near names.
  std::size_t bestDistance = 3;
  for (std::string_view name : allowed) {
    const std::size_t distance = EditDistance(given, name);
    // Also demands fewer edits than `given` has characters. A two-letter typo two edits from a
    // name is not taken as meaning it.
    if (distance < bestDistance && distance < given.size()) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

// "a, b and c" (`last`: " or " for "a, b or c").
std::string Listed(const std::vector<std::string>& names, std::string_view last = " and ") {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // {"a", "b", "c"} gives "a, b and c", a single name gives itself, and an empty list gives "".
    if (i > 0) text += i + 1 == names.size() ? last : ", ";
    text += names[i];
  }
  return text;
}

// As TOML would write it, control characters escaped so a message stays on
// one line, and cut short: enough to recognise it.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string quoted = "\"";
  // Only the first 40 characters are shown. An escaped line break still counts as one of them.
  for (const char c : text.substr(0, kLongest)) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      constexpr char kHex[] = "0123456789ABCDEF";
      quoted += std::string("\\u00") + kHex[(c >> 4) & 0xf] + kHex[c & 0xf];
    } else {
      quoted += c;
    }
  }
  // The ellipsis goes inside the closing quote, marking text that was cut.
  return quoted + (text.size() > kLongest ? "...\"" : "\"");
}

int LineOf(const toml::node& node) { return int(node.source().begin.line); }

}  // namespace

std::string ProfileNumberText(double value) {
  if (std::isnan(value)) return "nan";
  // Plain decimals up to a billion (100000, not 1e+05), the shortest form past it.
  char buffer[64];
  // Magnitudes below a billion print as plain decimals: 100000 gives "100000". Larger ones and
  // infinities use the general form: 1e300 gives "1e+300", and infinity gives "inf". No precision
  // is passed, so to_chars writes the shortest text that reads back exactly.
  const auto format = std::abs(value) < 1e9 ? std::chars_format::fixed : std::chars_format::general;
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
  return std::string(buffer, end);
}

std::string RangeText(const Range& range, bool integer) {
  return std::string(integer ? "an integer" : "a number") + " from " + ProfileNumberText(range.lowest) +
         " to " + ProfileNumberText(range.highest) + " (" + range.unit + ")";
}

std::string ValueText(const toml::node& node) {
  if (const auto* text = node.as_string()) return Quoted(text->get());
  if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
  if (const auto* number = node.as_floating_point()) return ProfileNumberText(number->get());
  if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
  if (const auto* array = node.as_array()) {
    std::string text = "[";
    for (std::size_t i = 0; i < array->size(); ++i) {
      // Arrays show at most eight elements, so a long array stays short in a message. Nested
      // arrays are written recursively.
      if (i == 8) {
        text += ", ...";
        break;
      }
      text += (i > 0 ? ", " : "") + ValueText(*array->get(i));
    }
    return text + "]";
  }
  // Strings, numbers, booleans and arrays were handled above, so only tables and TOML dates and
  // times are left.
  return node.is_table() ? "{...}" : "a date or time";
}

ProfileTable::ProfileTable(const toml::table& table, std::string label, std::string file)
    : table_(table), label_(std::move(label)), file_(std::move(file)) {}

int ProfileTable::line(std::string_view key) const {
  const toml::node* value = table_.get(key);
  // An absent key points at the table's own line. This is used when refuse names a key that is
  // missing.
  return LineOf(value != nullptr ? *value : table_);
}

std::string ProfileTable::where() const { return file_ + ":" + std::to_string(LineOf(table_)); }

std::string ProfileTable::childLabel(std::string_view key) const {
  // "[horizontal]" holds "[horizontal.simulation]"; the top level holds "[horizontal]".
  const std::string parent = label_.empty() ? std::string() : label_.substr(1, label_.size() - 2) + ".";
  return "[" + parent + std::string(key) + "]";
}

std::string ProfileTable::keyName(std::string_view key) const {
  return label_.empty() ? std::string(key) : label_ + " " + std::string(key);
}

void ProfileTable::refuse(std::string_view key, const std::string& problem) const {
  const toml::node* value = table_.get(key);
  std::string shown = keyName(key);
  // Tables and dates are described instead of written out. Any other value is quoted as "key =
  // value" so the user sees what was read.
  if (value != nullptr && value->is_table())
    shown += " is a table";
  else if (value != nullptr && (value->is_date() || value->is_time() || value->is_date_time()))
    shown += " is a date or time";
  else if (value != nullptr)
    shown += " = " + ValueText(*value);
  throw ProfileProblem(file_ + ":" + std::to_string(line(key)) + ": " + shown + ": " + problem);
}

void ProfileTable::refuseTable(const std::string& problem) const {
  // The top level has no line of its own: its problems name the file alone.
  throw ProfileProblem((label_.empty() ? file_ : where()) + ": " + problem);
}

void ProfileTable::require(std::string_view key, const std::string& what) const {
  if (has(key)) return;
  // For example: "[vertical] has no max_speed: add max_speed = a number from 0.01 to 100000
  // (degrees per second)", at the table's line.
  refuseTable((label_.empty() ? std::string("the profile") : label_) + " has no " + std::string(key) +
              ": add " + std::string(key) + " = " + what);
}

void ProfileTable::allowOnly(const std::vector<std::string_view>& keys,
                             const std::vector<std::string_view>& tables) const {
  // The first stranger in the file: the one the user reads first.
  const toml::key* stranger = nullptr;
  // Every key is scanned and the one on the lowest line is kept, so the reported key is the
  // earliest in the file whatever order the table yields its keys in.
  for (const auto& entry : table_) {
    const toml::key& key = entry.first;
    const auto named = [&](std::string_view name) { return name == key.str(); };
    if (std::ranges::any_of(keys, named) || std::ranges::any_of(tables, named)) continue;
    if (stranger == nullptr || key.source().begin.line < stranger->source().begin.line) stranger = &key;
  }
  if (stranger == nullptr) return;

  std::vector<std::string> tableNames;
  tableNames.reserve(tables.size());
  for (std::string_view table : tables) tableNames.push_back(childLabel(table));
  std::string takes = (label_.empty() ? std::string("the top level") : label_) + " takes " +
                      Listed(std::vector<std::string>(keys.begin(), keys.end()));
  if (!tableNames.empty())
    takes += std::string(" and the table") + (tableNames.size() > 1 ? "s " : " ") + Listed(tableNames);

  const std::string name(stranger->str());
  // get cannot return null here, because the name was taken from this same table.
  const bool isTable = table_.get(name)->is_table();
  const std::string shown = isTable ? childLabel(name) : keyName(name);
  std::string guess;
  // Plain keys are tried before sub-table names, and a table guess is shown in its bracketed form.
  if (const auto key = NearestName(name, keys))
    guess = " (did you mean " + std::string(*key) + "?)";
  else if (const auto table = NearestName(name, tables))
    guess = " (did you mean " + childLabel(*table) + "?)";
  throw ProfileProblem(file_ + ":" + std::to_string(stranger->source().begin.line) + ": " + shown +
                       ": unknown " + (isTable ? "table" : "key") + guess + "; " + takes);
}

std::optional<double> ProfileTable::number(std::string_view key, const Range& range) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  // value<double> accepts integers as well. is_number refuses strings and booleans, and the
  // negated comparison is true for NaN, so NaN is refused.
  const std::optional<double> number = value->value<double>();  // Integers too.
  if (!value->is_number() || !number || !(*number >= range.lowest && *number <= range.highest))
    refuse(key, "must be " + RangeText(range));
  return number;
}

std::optional<std::int64_t> ProfileTable::integer(std::string_view key, const Range& range) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  const auto* integer = value->as_integer();
  if (integer == nullptr ||
      !(double(integer->get()) >= range.lowest && double(integer->get()) <= range.highest))
    refuse(key, "must be " + RangeText(range, true));
  // Past the check, `integer` is non-null, because refuse never returns.
  return integer->get();
}

std::optional<bool> ProfileTable::flag(std::string_view key) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) refuse(key, "must be true or false");
  return value->as_boolean()->get();
}

std::optional<std::string> ProfileTable::text(std::string_view key, std::size_t longest) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  const auto* text = value->as_string();
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
  // Refuses empty text, text longer than `longest` bytes, and any control character, so a name
  // cannot break a caption or a message line.
  if (text == nullptr || text->get().empty() || text->get().size() > longest ||
      std::ranges::any_of(text->get(), control))
    refuse(key,
           "must be text in quotes, 1 to " + std::to_string(longest) + " bytes, without tabs or line breaks");
  return text->get();
}

std::optional<std::string> ProfileTable::choice(std::string_view key,
                                                const std::vector<std::string_view>& choices) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  const auto* text = value->as_string();
  if (text == nullptr || std::ranges::find(choices, std::string_view(text->get())) == choices.end()) {
    std::vector<std::string> quoted;
    quoted.reserve(choices.size());
    for (std::string_view choice : choices) quoted.push_back(Quoted(choice));
    refuse(key, "must be " + Listed(quoted, " or "));
  }
  return text->get();
}

std::optional<ProfileTable> ProfileTable::table(std::string_view key) const {
  const toml::node* value = table_.get(key);
  if (value == nullptr) return std::nullopt;
  const std::string child = childLabel(key);
  if (!value->is_table())
    refuse(key, "must be a table: " + child + " on a line of its own, its keys below it");
  // The child refers to the sub-table inside this table's toml data and carries the same file
  // name.
  return ProfileTable(*value->as_table(), child, file_);
}
