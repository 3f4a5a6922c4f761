// Code page 936 by hand: the conversions must match Windows byte for byte
// (euro at 0x80, the user-defined areas, the exact U+FFFD rules), which no
// library available on every target gives. The table itself is generated.
#include "protocol/gbk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "protocol/gbk_table.h"
#include "protocol/utf8.h"

namespace vbx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEuro = 0x20AC;
constexpr int kPairCount = gbk::kLeadCount * gbk::kTrailCount;

struct ReverseEntry {
  uint16_t unicode;
  uint16_t pair;  // lead << 8 | trail
};

// The decode table turned round, sorted by character; built on first use.
const std::array<ReverseEntry, kPairCount>& ReverseTable() {
  static const auto table = [] {
    std::array<ReverseEntry, kPairCount> entries{};
    int n = 0;
    for (int lead = 0; lead < gbk::kLeadCount; ++lead) {
      for (int trail = 0; trail < gbk::kTrailCount; ++trail) {
        entries[n++] = {
            gbk::kDecodeTable[lead * gbk::kTrailCount + trail],
            static_cast<uint16_t>((lead + gbk::kLeadFirst) << 8 | gbk::TrailByte(trail))};
      }
    }
    std::sort(entries.begin(), entries.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.unicode < b.unicode; });
    return entries;
  }();
  return table;
}

}  // namespace

std::string UTF8toGB2312(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& reverse = ReverseTable();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = NextUtf8(utf8, pos);
    if (!c) return {};
    if (*c < 0x80) {
      out += static_cast<char>(*c);
      continue;
    }
    if (*c == kEuro) {
      out += '\x80';
      continue;
    }
    if (*c == kReplacement || *c > 0xFFFF) return {};
    const auto it =
        std::lower_bound(reverse.begin(), reverse.end(), *c,
                         [](const ReverseEntry& e, char32_t value) { return e.unicode < value; });
    if (it == reverse.end() || it->unicode != *c) return {};
    out += static_cast<char>(it->pair >> 8);
    out += static_cast<char>(it->pair & 0xFF);
  }
  return out;
}

std::string GB2312toUTF8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (size_t pos = 0; pos < gbk.size(); ++pos) {
    const auto b = static_cast<uint8_t>(gbk[pos]);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b == 0x80) {
      AppendUtf8(out, kEuro);
    } else if (!gbk::IsLead(b)) {
      AppendUtf8(out, kReplacement);
    } else if (pos + 1 < gbk.size() && gbk::IsTrail(static_cast<uint8_t>(gbk[pos + 1]))) {
      const auto trail = static_cast<uint8_t>(gbk[++pos]);
      AppendUtf8(
          out,
          gbk::kDecodeTable[(b - gbk::kLeadFirst) * gbk::kTrailCount + gbk::TrailIndex(trail)]);
    } else {
      // A lead byte without its trail stands for U+FFFD alone; the next byte
      // is read afresh.
      AppendUtf8(out, kReplacement);
    }
  }
  return out;
}

}  // namespace vbx
