// A token walk over the raw text (not a parse and re-write) so that the
// traced text stays byte for byte as received apart from the masked value.
#include "protocol/redact.h"

#include <utility>
#include <vector>

#include "protocol/envelope.h"
#include "protocol/utf8.h"

namespace vbx {
namespace {

constexpr std::string_view kStorageAct = "ZHT_Storage";
constexpr std::string_view kPasswordMember = "d";
constexpr std::string_view kMask = "\"***\"";

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

struct Token {
  enum Kind { kEnd, kString, kPunct, kWord } kind = kEnd;
  size_t begin = 0;
  size_t end = 0;
  std::string text;  // decoded content of a string token
  char punct = 0;
};

// Splits JSON-like text into tokens; tolerates anything (unterminated
// strings end at the end of the text, stray bytes form words).
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  Token Next() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    Token t;
    t.begin = pos_;
    if (pos_ >= text_.size()) {
      t.end = pos_;
      return t;
    }
    const char c = text_[pos_];
    if (c == '"') {
      t.kind = Token::kString;
      ReadString(t);
    } else if (IsPunct(c)) {
      t.kind = Token::kPunct;
      t.punct = c;
      ++pos_;
    } else {
      t.kind = Token::kWord;
      while (pos_ < text_.size() && !IsSpace(text_[pos_]) && !IsPunct(text_[pos_]) &&
             text_[pos_] != '"') {
        ++pos_;
      }
    }
    t.end = pos_;
    return t;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool IsPunct(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
  }

  void ReadString(Token& t) {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] != '\\' || pos_ + 1 >= text_.size()) {
        t.text += text_[pos_++];
        continue;
      }
      const char e = text_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case 'b':
          t.text += '\b';
          break;
        case 'f':
          t.text += '\f';
          break;
        case 'n':
          t.text += '\n';
          break;
        case 'r':
          t.text += '\r';
          break;
        case 't':
          t.text += '\t';
          break;
        case 'u':
          t.text += ReadUnicodeEscape();
          break;
        default:
          t.text += e;
      }
    }
    if (pos_ < text_.size()) ++pos_;  // closing quote
  }

  // After "\u": four hex digits, with a following low surrogate escape when
  // they make a high surrogate. Malformed escapes give U+FFFD.
  std::string ReadUnicodeEscape() {
    char32_t c = ReadHex4();
    if (c >= 0xD800 && c <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const size_t saved = pos_;
      pos_ += 2;
      const char32_t low = ReadHex4();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      } else {
        pos_ = saved;
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::string out;
    AppendUtf8(out, c);
    return out;
  }

  char32_t ReadHex4() {
    char32_t c = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return 0xFFFD;
      const char h = text_[pos_];
      int digit;
      if (h >= '0' && h <= '9') {
        digit = h - '0';
      } else if (h >= 'a' && h <= 'f') {
        digit = h - 'a' + 10;
      } else if (h >= 'A' && h <= 'F') {
        digit = h - 'A' + 10;
      } else {
        return 0xFFFD;
      }
      c = c << 4 | digit;
      ++pos_;
    }
    return c;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The spans of the values to mask. With `anywhere`, every member "d" at any
// depth counts; otherwise only the members "d" of top-level "para" objects.
std::vector<std::pair<size_t, size_t>> PasswordSpans(std::string_view text, bool anywhere) {
  struct Frame {
    bool is_object;
    bool is_para;
  };
  std::vector<Frame> stack;
  std::vector<std::pair<size_t, size_t>> spans;
  Scanner scanner(text);
  std::string key;  // the member whose value comes next, in the current object
  bool have_key = false;
  Token t = scanner.Next();
  while (t.kind != Token::kEnd) {
    Token next = scanner.Next();
    if (t.kind == Token::kString && next.kind == Token::kPunct && next.punct == ':') {
      key = std::move(t.text);
      have_key = true;
      t = scanner.Next();
      const bool in_para = !stack.empty() && stack.back().is_para;
      if (key == kPasswordMember && (anywhere || in_para) && t.kind != Token::kEnd) {
        // Mask the whole value: a scalar token, or a container up to its close.
        const size_t begin = t.begin;
        size_t end = t.end;
        if (t.kind == Token::kPunct && (t.punct == '{' || t.punct == '[')) {
          int depth = 0;
          for (Token v = t; v.kind != Token::kEnd; v = scanner.Next()) {
            end = v.end;
            if (v.kind != Token::kPunct) continue;
            if (v.punct == '{' || v.punct == '[') ++depth;
            if ((v.punct == '}' || v.punct == ']') && --depth == 0) break;
          }
        }
        spans.emplace_back(begin, end);
        have_key = false;
        t = scanner.Next();
      }
      continue;
    }
    if (t.kind == Token::kPunct) {
      if (t.punct == '{' || t.punct == '[') {
        const bool top_member = stack.size() == 1 && stack.back().is_object;
        stack.push_back({t.punct == '{', t.punct == '{' && top_member && have_key &&
                                             EqualsIgnoringAsciiCase(key, "para")});
      } else if ((t.punct == '}' || t.punct == ']') && !stack.empty()) {
        stack.pop_back();
      }
      have_key = false;
    }
    t = std::move(next);
  }
  return spans;
}

}  // namespace

std::string RedactStoragePassword(std::string_view request_text) {
  const EnvelopeReading reading = ReadEnvelope(request_text);
  bool anywhere;
  if (reading.error.empty()) {
    if (reading.envelope.Act != kStorageAct) return std::string(request_text);
    anywhere = false;
  } else {
    // Unreadable text reaches no device, but may still carry a password:
    // mask every "d" when the text might be a storage request at all.
    if (!ContainsIgnoringAsciiCase(request_text, "storage") &&
        request_text.find("\\u") == std::string_view::npos) {
      return std::string(request_text);
    }
    anywhere = true;
  }
  std::string out;
  size_t copied = 0;
  for (const auto& [begin, end] : PasswordSpans(request_text, anywhere)) {
    out.append(request_text.substr(copied, begin - copied));
    out.append(kMask);
    copied = end;
  }
  out.append(request_text.substr(copied));
  return out;
}

}  // namespace vbx
