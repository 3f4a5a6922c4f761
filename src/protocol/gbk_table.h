#pragma once
// The two-byte table of code page 936 (generated data, see tools/gen_gbk_table.py).

#include <cstdint>

namespace vbx::gbk {

inline constexpr int kLeadFirst = 0x81;  // lead bytes 0x81..0xFE
inline constexpr int kLeadCount = 0xFE - 0x81 + 1;
inline constexpr int kTrailCount = 190;  // trail bytes 0x40..0x7E, 0x80..0xFE

inline constexpr bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
inline constexpr bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline constexpr int TrailIndex(uint8_t b) { return b < 0x7F ? b - 0x40 : b - 0x41; }
inline constexpr uint8_t TrailByte(int index) {
  return static_cast<uint8_t>(index < 63 ? index + 0x40 : index + 0x41);
}

// kDecodeTable[(lead - kLeadFirst) * kTrailCount + TrailIndex(trail)] is the
// character of the pair, 0xFFFD where the code page gives none.
extern const uint16_t kDecodeTable[kLeadCount * kTrailCount];

}  // namespace vbx::gbk
