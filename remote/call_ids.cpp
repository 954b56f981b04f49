/*
 * Recovers each call's "id" exactly as written in the JSON text, by walking the raw text instead
 * of a parsed document, and notes when one object gives id more than once. RawCallIds returns one
 * entry for a single object. For an array it returns one entry per element, left empty for
 * elements that are not objects. IdText uses that raw text when present, and otherwise writes the
 * parsed id compactly.
 */
#include "remote/call_ids.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Walks valid JSON text, value by value.
class JsonWalk {
 public:
  explicit JsonWalk(std::string_view text) : text_(text) {}

  // True, past it, when the next character is `c`.
  bool take(char c) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool at(char c) {
    skipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  // Skips the next value and returns its text.
  std::string_view value() {
    skipSpace();
    const std::size_t start = pos_;
    if (pos_ >= text_.size()) return {};
    if (text_[pos_] == '"') {
      skipString();
    } else if (text_[pos_] == '{' || text_[pos_] == '[') {
      skipContainer();
    } else {
      // A number or a literal.
      while (pos_ < text_.size() &&
             std::string_view(",]} \t\r\n").find(text_[pos_]) == std::string_view::npos)
        ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() && std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
  }
  void skipString() {
    ++pos_;  // The opening quote.
    while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
    ++pos_;
  }
  void skipContainer() {
    int depth = 0;
    do {
      const char c = text_[pos_];
      if (c == '"') {
        skipString();
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++pos_;
    } while (depth > 0 && pos_ < text_.size());
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A member name as its characters: escapes ("\u0069d" is "id") decoded.
std::string memberName(std::string_view token) {
  // Without escapes, the name is just the token without its quotes.
  if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
  // An escaped name is parsed by Qt as the one element of an array and read back as a string.
  const QByteArray wrapped = "[" + QByteArray(token.data(), static_cast<qsizetype>(token.size())) + "]";
  return QJsonDocument::fromJson(wrapped).array().at(0).toString().toStdString();
}

RawCallId objectId(JsonWalk& walk) {
  RawCallId id;
  walk.take('{');
  if (walk.take('}')) return id;
  do {
    const std::string name = memberName(walk.value());
    walk.take(':');
    const std::string_view value = walk.value();
    // Other members are still skipped by value() above, so the walk stays in step.
    if (name != "id") continue;
    // A repeated id is flagged, and the last one's text is kept.
    if (!id.text.empty()) id.repeated = true;
    id.text = std::string(value);
  } while (walk.take(','));
  walk.take('}');
  return id;
}
}  // namespace

std::vector<RawCallId> RawCallIds(std::string_view json) {
  JsonWalk walk(json);
  if (walk.at('{')) return {objectId(walk)};
  std::vector<RawCallId> ids;
  // Text that is neither an object nor an array, and an empty array, give no ids.
  if (!walk.take('[') || walk.take(']')) return ids;
  do {
    if (walk.at('{')) {
      ids.push_back(objectId(walk));
    } else {
      walk.value();
      ids.emplace_back();
    }
  } while (walk.take(','));
  return ids;
}

std::string IdText(const QJsonValue& id, const RawCallId& raw) {
  if (!raw.text.empty()) return raw.text;
  const std::string wrapped = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).toStdString();
  // For example, an id of 7 is written "[7]" and becomes "7".
  return wrapped.substr(1, wrapped.size() - 2);  // Without the brackets.
}
