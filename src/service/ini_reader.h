#pragma once
// The reader behind config.ini.
//
// Hand-written: the service needs exactly these rules and no INI library in
// our stack applies them (values are GBK bytes read byte by byte, literal
// """ and ` values, backslash continuation, a strict notion of an unreadable
// file):
// - a line whose first non-blank character is ';' or '#' is a comment;
// - "[" name "]" starts a section; the name is kept exactly (case, blanks);
// - a key line is a name, '=' or ':' (whichever comes first), then the value;
//   the name loses the blanks around it;
// - in a value the first ';' or '#' starts a comment; blanks around the value
//   go, then one pair of enclosing double or single quotes;
// - a value opened with """ or ` runs literally (';', '#', line ends
//   included) to the matching closer, which may lie on a later line;
// - a value ending with a backslash continues with the next line;
// - a UTF-8 (EF BB BF) or UTF-16 (FF FE, FE FF) byte-order mark is skipped;
// - anything else is unreadable: a non-comment line without '=' or ':', a '['
//   without ']', the empty name "[]", a literal value that never closes.
// Blanks are spaces and tabs; lines end with "\n" or "\r\n".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vbx {

class IniFile {
 public:
  // Parses the whole file; nullopt when it is unreadable (see above).
  static std::optional<IniFile> Parse(std::string_view bytes);

  // The value of `key` in `section`, both matched exactly; empty when either
  // is absent. A key given twice in a section keeps its last value.
  std::string Value(std::string_view section, std::string_view key) const;

 private:
  using Section = std::map<std::string, std::string, std::less<>>;
  std::map<std::string, Section, std::less<>> sections_;
};

// Reads a signed integer in the notation that its prefix names: "0x"
// hexadecimal, "0b" binary, "0o" or a bare leading "0" octal, otherwise
// decimal, after an optional '+' or '-'. nullopt for any other text, the empty
// text, or a number outside the 32-bit signed range.
std::optional<int32_t> ParseIniInteger(std::string_view text);

}  // namespace vbx
