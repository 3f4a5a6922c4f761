// Code page 936 by hand: the conversions must match Windows byte for byte
// (euro at 0x80, the user-defined areas, the exact U+FFFD rules), which no
// library available on every target gives. The table itself is generated.
#include "protocol/gbk.h"

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/gbk_table.h"
#include "protocol/utf8.h"

namespace vbx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEuro = 0x20AC;

// The decode table turned round: the pair (lead << 8 | trail) for every BMP
// character the code page encodes, 0 for the others. Built on first use and
// kept for the life of the process.
const std::array<uint16_t, 0x10000>& ReverseTable() {
  static const auto* const table = [] {
    auto* pairs = new std::array<uint16_t, 0x10000>{};
    for (int lead = 0; lead < gbk::kLeadCount; ++lead) {
      for (int trail = 0; trail < gbk::kTrailCount; ++trail) {
        const uint16_t c = gbk::kDecodeTable[lead * gbk::kTrailCount + trail];
        if (c != kReplacement) {
          (*pairs)[c] =
              static_cast<uint16_t>((lead + gbk::kLeadFirst) << 8 | gbk::TrailByte(trail));
        }
      }
    }
    return pairs;
  }();
  return *table;
}

}  // namespace

std::string UTF8toGB2312(std::string_view utf8) {
  // No character takes more bytes in GBK than in UTF-8.
  std::string out(utf8.size(), '\0');
  char* w = out.data();
  const auto& reverse = ReverseTable();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = NextUtf8(utf8, pos);
    if (!c) return {};
    if (*c < 0x80) {
      *w++ = static_cast<char>(*c);
      continue;
    }
    if (*c == kEuro) {
      *w++ = '\x80';
      continue;
    }
    const uint16_t pair = *c <= 0xFFFF ? reverse[*c] : 0;
    if (pair == 0) return {};  // U+FFFD among them: no pair decodes to it
    *w++ = static_cast<char>(pair >> 8);
    *w++ = static_cast<char>(pair & 0xFF);
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

std::string GB2312toUTF8(std::string_view gbk) {
  // Each byte gives at most three bytes of UTF-8 (U+FFFD), each pair at most three.
  std::string out(gbk.size() * 3, '\0');
  char* w = out.data();
  for (size_t pos = 0; pos < gbk.size(); ++pos) {
    const auto b = static_cast<uint8_t>(gbk[pos]);
    if (b < 0x80) {
      *w++ = static_cast<char>(b);
    } else if (b == 0x80) {
      w = WriteUtf8(w, kEuro);
    } else if (!gbk::IsLead(b)) {
      w = WriteUtf8(w, kReplacement);
    } else if (pos + 1 < gbk.size() && gbk::IsTrail(static_cast<uint8_t>(gbk[pos + 1]))) {
      const auto trail = static_cast<uint8_t>(gbk[++pos]);
      w = WriteUtf8(
          w, gbk::kDecodeTable[(b - gbk::kLeadFirst) * gbk::kTrailCount + gbk::TrailIndex(trail)]);
    } else {
      // A lead byte without its trail stands for U+FFFD alone; the next byte
      // is read afresh.
      w = WriteUtf8(w, kReplacement);
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

}  // namespace vbx
