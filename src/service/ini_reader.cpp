#include "service/ini_reader.h"

#include <limits>

namespace vbx {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string_view StripLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Walks the file line by line; a literal value may take over the cursor and
// consume several lines at once.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : rest_(bytes) {}

  bool AtEnd() const { return rest_.empty(); }

  // The next line without its line end.
  std::string_view NextLine() {
    const size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return StripLineEnd(line);
  }

  // `tail` is the part of the current line after the opener of a literal
  // value (it must be a view into the file). Finds `closer` in the tail or in
  // the lines after it, returns what lies between (with "\r\n" read as "\n")
  // and moves past the line that holds the closer.
  std::optional<std::string> TakeLiteral(std::string_view tail, std::string_view closer,
                                         std::string_view whole) {
    const size_t start = static_cast<size_t>(tail.data() - whole.data());
    const size_t close = whole.find(closer, start);
    if (close == std::string_view::npos) return std::nullopt;
    std::string literal;
    for (char c : whole.substr(start, close - start)) {
      if (c == '\n' && !literal.empty() && literal.back() == '\r') literal.pop_back();
      literal += c;
    }
    const size_t line_end = whole.find('\n', close + closer.size());
    rest_ = line_end == std::string_view::npos ? std::string_view() : whole.substr(line_end + 1);
    return literal;
  }

 private:
  std::string_view rest_;
};

// A value's text before its comment, without the blanks around it.
std::string_view CutComment(std::string_view raw) {
  return Trim(raw.substr(0, raw.find_first_of(";#")));
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string_view SkipByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return bytes.substr(2);
  return bytes;
}

}  // namespace

std::optional<IniFile> IniFile::Parse(std::string_view bytes) {
  const std::string_view whole = SkipByteOrderMark(bytes);
  IniFile file;
  Section* section = &file.sections_[""];  // keys before any header belong to no named section
  Cursor cursor(whole);
  while (!cursor.AtEnd()) {
    const std::string_view line = Trim(cursor.NextLine());
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos || close == 1) return std::nullopt;
      section = &file.sections_[std::string(line.substr(1, close - 1))];
      continue;
    }
    const size_t separator = line.find_first_of("=:");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string key(Trim(line.substr(0, separator)));
    const std::string_view raw = Trim(line.substr(separator + 1));

    if (raw.starts_with("\"\"\"") || raw.starts_with("`")) {
      const std::string_view closer = raw.starts_with("`") ? "`" : "\"\"\"";
      auto literal = cursor.TakeLiteral(raw.substr(closer.size()), closer, whole);
      if (!literal) return std::nullopt;
      (*section)[key] = std::move(*literal);
      continue;
    }
    std::string value(CutComment(raw));
    while (!value.empty() && value.back() == '\\' && !cursor.AtEnd()) {
      value.pop_back();
      value += CutComment(cursor.NextLine());
    }
    (*section)[key] = Unquote(value);
  }
  return file;
}

std::string IniFile::Value(std::string_view section, std::string_view key) const {
  const auto found_section = sections_.find(section);
  if (found_section == sections_.end()) return {};
  const auto found_key = found_section->second.find(key);
  if (found_key == found_section->second.end()) return {};
  return found_key->second;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    switch (text[1]) {
      case 'x':
      case 'X':
        base = 16;
        text.remove_prefix(2);
        break;
      case 'b':
      case 'B':
        base = 2;
        text.remove_prefix(2);
        break;
      case 'o':
      case 'O':
        base = 8;
        text.remove_prefix(2);
        break;
      default:
        base = 8;
        text.remove_prefix(1);
        break;
    }
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a magnitude so that the most negative 32-bit number reads.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    if (digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return std::nullopt;
  }
  if (!negative && magnitude == kLimit) return std::nullopt;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace vbx
