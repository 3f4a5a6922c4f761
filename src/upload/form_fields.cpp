/*
 * Turns the query of an upload address into a sorted map of form fields, and renders that map as
 * one text line. ParseFormFields cuts the query into pieces, splits each piece at its first "=",
 * and unescapes both halves with FormUnescape. A piece whose escape fails is dropped rather than
 * failing the whole parse.
 */
#include "upload/form_fields.h"

#include <optional>

namespace vbx {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character gives -1, which FormUnescape treats as a malformed escape.
  return -1;
}

// Form-query unescaping; nullopt for a "%" not followed by two hex digits.
std::optional<std::string> FormUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Two characters must follow the "%": for "a%4" (size 3, i=1), i + 2 = 3 is not below 3, so
      // the text is rejected.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = HexDigit(text[i + 1]);
      int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      // For "%41", high 4 and low 1 give 65, the byte 'A'; this step plus the loop's ++i moves
      // past both digits.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

FormFields ParseFormFields(std::string_view url) {
  FormFields fields;
  // Cutting at "#" first means a "?" inside the fragment is never taken as the start of the query.
  url = url.substr(0, url.find('#'));
  size_t question = url.find('?');
  if (question == std::string_view::npos) return fields;
  std::string_view query = url.substr(question + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // A piece holding ";" is dropped whole, so "a=1;b=2" yields no field at all.
    if (piece.empty() || piece.find(';') != std::string_view::npos) continue;
    size_t eq = piece.find('=');
    std::string_view raw_key = piece.substr(0, eq);
    std::string_view raw_value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    auto key = FormUnescape(raw_key);
    if (!key) continue;
    auto value = FormUnescape(raw_value);
    if (!value) continue;
    // Repeated keys append in address order, so "a=1&a=2" gives a:[1 2].
    fields[*key].push_back(std::move(*value));
  }
  return fields;
}

std::string FormFieldsLine(const FormFields& fields) {
  std::string line = "map[";
  bool first_key = true;
  for (const auto& [key, values] : fields) {
    if (!first_key) line += ' ';
    first_key = false;
    line += key;
    line += ":[";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) line += ' ';
      line += values[i];
    }
    line += ']';
  }
  line += ']';
  return line;
}

}  // namespace vbx
