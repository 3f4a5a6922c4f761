#include "protocol/gbk.h"

#include <gtest/gtest.h>

#include "protocol/gbk_table.h"
#include "protocol/utf8.h"

namespace vbx {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

TEST(GbkTest, EveryPairRoundTrips) {
  int pairs = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = GB2312toUTF8(gbk);
      size_t pos = 0;
      const auto c = NextUtf8(utf8, pos);
      ASSERT_TRUE(c && pos == utf8.size()) << std::hex << lead << trail;
      if (*c == 0xFFFD) continue;
      ASSERT_EQ(UTF8toGB2312(utf8), gbk) << std::hex << lead << trail;
      ++pairs;
    }
  }
  // Code page 936 gives a character to every lead/trail pair.
  EXPECT_EQ(pairs, gbk::kLeadCount * gbk::kTrailCount);
}

TEST(GbkTest, DecodesByTheCodePage) {
  const struct {
    std::string gbk;
    std::string utf8;
  } kCases[] = {
      {"", ""},
      {"abc\x7F", "abc\x7F"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xD6\xD0\xCE\xC4", "中文"},
      {"\xA1\xA1", "\u3000"},
      {"\xA1\xA4", "\u00B7"},
      {"\x80", "€"},
      {"\xFF", kReplacement},
      {"\xAA\xA1", "\uE000"},  // user-defined area
      {"\xFE\xFE", "\uE4C5"},
      {"\xA1\x40", "\uE4C6"},
      {"\xD6", kReplacement},  // lead byte standing last
      {"a\xD6", std::string("a") + kReplacement},
      {"\xD6\x30", std::string(kReplacement) + "0"},  // lead + non-trail
      {"\x81\x7F", std::string(kReplacement) + "\x7F"},
      {"\x81\xFF", std::string(kReplacement) + kReplacement},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GB2312toUTF8(c.gbk), c.utf8) << testing::PrintToString(c.gbk);
  }
  // Pairs are taken left to right; 0x80 after a lead is a trail byte, not the euro sign.
  EXPECT_EQ(GB2312toUTF8("\xD6\xD6\xD0"), GB2312toUTF8("\xD6\xD6") + kReplacement);
  const std::string pair = GB2312toUTF8("\xD6\x80");
  size_t pos = 0;
  EXPECT_TRUE(NextUtf8(pair, pos) && pos == pair.size() && pair != "€");
}

TEST(GbkTest, EncodesByTheCodePageOrNotAtAll) {
  const struct {
    std::string utf8;
    std::string gbk;
  } kCases[] = {
      {"", ""},
      {"plain ASCII\n\x7F", "plain ASCII\n\x7F"},
      {"中文", "\xD6\xD0\xCE\xC4"},
      {"€5",
       "\x80"
       "5"},
      {"\u00B7", "\xA1\xA4"},
      {"\uE000", "\xAA\xA1"},
      {"中😀", ""},           // outside the BMP
      {"中\u30FB", ""},      // not in the code page
      {"a\uFFFD", ""},       // U+FFFD is never encoded
      {"a\xC3", ""},         // truncated UTF-8
      {"\xC0\xAF", ""},      // overlong
      {"\xED\xA0\x80", ""},  // surrogate
      {"\xF8\x88\x80\x80\x80", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(UTF8toGB2312(c.utf8), c.gbk) << testing::PrintToString(c.utf8);
  }
}

}  // namespace
}  // namespace vbx
