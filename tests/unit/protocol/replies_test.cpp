#include "protocol/replies.h"

#include <gtest/gtest.h>

#include <array>

namespace vbx {
namespace {

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(AppendJsonStringTest, EscapesByTheReplyRules) {
  const struct {
    std::string text;
    std::string json;
  } kCases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {"\"\\", R"("\"\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0\x01\x08\x0b\x0c\x1f", 6), R"("\u0000\u0001\u0008\u000b\u000c\u001f")"},
      {"<a href=x>&amp;", R"("\u003ca href=x\u003e\u0026amp;")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"\x7F 中 € 😀 \u2027 \u202A", "\"\x7F 中 € 😀 \u2027 \u202A\""},
      {"a\xC3"
       "b\xFF",
       R"("a\ufffdb\ufffd")"},  // bytes that are not UTF-8
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Json(c.text), c.json) << testing::PrintToString(c.text);
  }
}

TEST(RepliesTest, WritesMembersInOrderWithoutWhiteSpace) {
  EXPECT_EQ(WriteResp(5, 7), R"({"result":5,"tokenid":7})");
  EXPECT_EQ(WriteResp(INT32_MIN, -1), R"({"result":-2147483648,"tokenid":-1})");
  EXPECT_EQ(stringFromResp(0, "abc", 7), R"({"result":0,"outbuf":"abc","tokenid":7})");
  // The outbuf text is read as GB2312, so D6 D0 becomes 中.
  EXPECT_EQ(stringFromResp(-3, "\xD6\xD0<", 0), R"({"result":-3,"outbuf":"中\u003c","tokenid":0})");
  EXPECT_EQ(stringFromRespResult("abc", 7), R"({"result":"abc","tokenid":7})");
  // A byte with no GB2312 meaning becomes U+FFFD.
  EXPECT_EQ(stringFromRespResult("\xD6\xD0\xFF", -7), "{\"result\":\"中\uFFFD\",\"tokenid\":-7}");
}

TEST(StringTrimTailZeroTest, CutsOnlyTrailingZeros) {
  const std::array<char, 260> zeros{};
  EXPECT_EQ(StringTrimTailZero(zeros), "");
  EXPECT_EQ(StringTrimTailZero({}), "");

  std::array<char, 260> buffer{};
  const char kText[] = {'a', 'b', 0, 'c', 'd'};
  std::copy(std::begin(kText), std::end(kText), buffer.begin());
  const std::string text = StringTrimTailZero(buffer);
  EXPECT_EQ(text, std::string("ab\0cd", 5));
  EXPECT_EQ(stringFromResp(1, text, 2), R"({"result":1,"outbuf":"ab\u0000cd","tokenid":2})");

  std::array<char, 3> full = {'x', 0, 'y'};
  EXPECT_EQ(StringTrimTailZero(full), std::string("x\0y", 3));
}

}  // namespace
}  // namespace vbx
