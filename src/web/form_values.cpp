/*
 * Collects form values from a request's body and query string into one ordered list of name/value
 * pairs. Body pairs are read for POST, PUT and PATCH when the media type is URL-encoded or
 * multipart. Query pairs are appended after them, so Get's first match prefers a body value over a
 * query value with the same name. The percent decoding and encoding here also serve the redaction
 * of the traced URL.
 */
#include "web/form_values.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace vbx::web {
namespace {

// Returns -1 for anything that is not a hex digit, which PercentDecode treats as a bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips the surrounding quotes and takes the character after each backslash as is, so "a\"b" with
// its quotes becomes a"b.
std::string Unquote(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

// The parameter `name` of a header value such as `form-data; name="a"`.
bool HeaderParam(std::string_view header_value, std::string_view name, std::string* out) {
  auto semicolon = header_value.find(';');
  if (semicolon == std::string_view::npos) return false;
  // param_list expects the list to start at a semicolon, hence the substring from it; the first
  // case-insensitive match wins.
  for (auto const& param : boost::beast::http::param_list(header_value.substr(semicolon))) {
    if (boost::beast::iequals(param.first, name)) {
      *out = Unquote(param.second);
      return true;
    }
  }
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         boost::beast::iequals(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool PercentDecode(std::string_view text, bool plus_as_space, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // A % needs two more characters: "%4" at the end fails, while "%41" gives A.
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      // On failure, out keeps what was decoded so far; callers drop the item.
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_as_space) {
      *out += ' ';
    } else {
      *out += c;
    }
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Keeps only RFC 3986 unreserved characters; every other byte becomes %XX in upper case, so a
  // space is %20, never +.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

FormPairs ParseQuery(std::string_view query) {
  FormPairs pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty items, items holding ';' and items that fail to decode are skipped; a key without '='
    // gets an empty value, and repeated keys are all kept in order.
    if (item.empty() || item.find(';') != std::string_view::npos) continue;
    auto eq = item.find('=');
    std::string key, value;
    if (!PercentDecode(item.substr(0, eq), true, &key)) continue;
    if (eq != std::string_view::npos && !PercentDecode(item.substr(eq + 1), true, &value)) continue;
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

// Hand-written: Boost has no multipart reader. Only what form values need:
// the parts' names and contents; parts with a filename are files, not values.
FormPairs ParseMultipartFields(std::string_view content_type, std::string_view body) {
  FormPairs fields;
  std::string boundary;
  if (!HeaderParam(content_type, "boundary", &boundary) || boundary.empty()) return fields;
  const std::string delimiter = "--" + boundary;
  auto pos = body.find(delimiter);
  while (pos != std::string_view::npos) {
    pos += delimiter.size();
    if (body.substr(pos, 2) == "--") break;  // closing delimiter
    auto line_end = body.find("\r\n", pos);
    if (line_end == std::string_view::npos) break;
    auto headers_end = body.find("\r\n\r\n", line_end);
    if (headers_end == std::string_view::npos) break;
    // headers runs from after the delimiter line up to and including the CRLF of the last header
    // line, so each line below ends in CRLF.
    std::string_view headers = body.substr(line_end + 2, headers_end + 2 - (line_end + 2));
    auto content_start = headers_end + 4;
    // A part's content ends at the CRLF before the next delimiter; a part with no following
    // delimiter ends the walk.
    auto next = body.find("\r\n" + delimiter, content_start);
    if (next == std::string_view::npos) break;
    std::string name, filename;
    bool has_filename = false;
    while (!headers.empty()) {
      auto eol = headers.find("\r\n");
      std::string_view line = headers.substr(0, eol);
      headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
      if (StartsWithNoCase(line, "content-disposition:")) {
        // 20 is the length of "content-disposition:".
        std::string_view value = Trim(line.substr(20));
        HeaderParam(value, "name", &name);
        has_filename = HeaderParam(value, "filename", &filename);
      }
    }
    if (!has_filename && !name.empty()) {
      fields.emplace_back(name, std::string(body.substr(content_start, next - content_start)));
    }
    // Points at the next delimiter itself, which the top of the loop steps over.
    pos = next + 2;
  }
  return fields;
}

FormValues::FormValues(std::string_view method, std::string_view target,
                       std::string_view content_type, std::string_view body) {
  if (method == "POST" || method == "PUT" || method == "PATCH") {
    // Only the media type before any ';' is compared, trimmed and case-insensitively.
    std::string_view media = Trim(content_type.substr(0, content_type.find(';')));
    if (boost::beast::iequals(media, "application/x-www-form-urlencoded")) {
      pairs_ = ParseQuery(body);
    } else if (boost::beast::iequals(media, "multipart/form-data")) {
      pairs_ = ParseMultipartFields(content_type, body);
    }
  }
  auto question = target.find('?');
  if (question != std::string_view::npos) {
    for (auto& pair : ParseQuery(target.substr(question + 1))) pairs_.push_back(std::move(pair));
  }
}

std::string FormValues::Get(std::string_view name) const {
  for (auto const& [key, value] : pairs_) {
    // First match wins; an absent name and an empty value both give an empty string.
    if (key == name) return value;
  }
  return {};
}

}  // namespace vbx::web
