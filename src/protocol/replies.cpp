// The replies are written by hand: clients depend on the exact escaping (HTML
// characters and U+2028/U+2029 escaped, lower-case hex), which Boost.JSON's
// serializer does not produce.
#include "protocol/replies.h"

#include "protocol/gbk.h"
#include "protocol/utf8.h"

namespace vbx {
namespace {

void AppendUnicodeEscape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = NextUtf8(utf8, pos);
    if (!c) {
      // Bytes that are not UTF-8 can't be written as JSON text; each becomes
      // U+FFFD so the reply stays valid.
      AppendUnicodeEscape(out, 0xFFFD);
      ++pos;
      continue;
    }
    switch (*c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
      case '>':
      case '&':
      case 0x2028:
      case 0x2029:
        AppendUnicodeEscape(out, *c);
        break;
      default:
        if (*c < 0x20) {
          AppendUnicodeEscape(out, *c);
        } else {
          AppendUtf8(out, *c);
        }
    }
  }
  out += '"';
}

std::string WriteResp(int32_t result, int32_t tokenid) {
  return "{\"result\":" + std::to_string(result) + ",\"tokenid\":" + std::to_string(tokenid) + "}";
}

std::string stringFromResp(int32_t result, std::string_view outbuf_gb2312, int32_t tokenid) {
  std::string out = "{\"result\":" + std::to_string(result) + ",\"outbuf\":";
  AppendJsonString(out, GB2312toUTF8(outbuf_gb2312));
  out += ",\"tokenid\":" + std::to_string(tokenid) + "}";
  return out;
}

std::string stringFromRespResult(std::string_view result_gb2312, int32_t tokenid) {
  std::string out = "{\"result\":";
  AppendJsonString(out, GB2312toUTF8(result_gb2312));
  out += ",\"tokenid\":" + std::to_string(tokenid) + "}";
  return out;
}

std::string StringTrimTailZero(std::span<const char> buffer) {
  size_t end = buffer.size();
  while (end > 0 && buffer[end - 1] == '\0') --end;
  return std::string(buffer.data(), end);
}

}  // namespace vbx
