/*
 * Checks getInt, getString and getOriginString against tables of para member values. Each value
 * first goes through ReadEnvelope and ParaMember, so it has the exact form commands receive.
 * getString gives GB2312 bytes and getOriginString gives the UTF-8 text.
 */
#include "protocol/coercions.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "protocol/envelope.h"

namespace vbx {
namespace {

// Reads `member_json` as para member "a" through the envelope reader, so the
// values are exactly what commands receive. "absent" leaves the member out.
struct Member {
  // The member text is wrapped as para member "a", or para is left empty for "absent"; an
  // unreadable envelope fails the test.
  explicit Member(const std::string& member_json) {
    const std::string text =
        member_json == "absent" ? R"({"para":{}})" : R"({"para":{"a":)" + member_json + "}}";
    EnvelopeReading r = ReadEnvelope(text);
    EXPECT_TRUE(r.error.empty()) << text << ": " << r.error;
    // A null or missing para becomes an empty object, so value() then gives no member.
    para = r.envelope.Para.value_or(boost::json::object{});
  }
  // ParaMember gives nullptr for a member that is not present, as for "absent".
  const boost::json::value* value() const { return ParaMember(para, "a"); }
  boost::json::object para;
};

// Numbers are truncated toward zero, and any number outside int32 gives INT32_MIN; strings must be
// plain decimal digits with one optional sign and no spaces, and out-of-range strings give 0;
// other types give 0.
TEST(GetIntTest, FollowsTheCoercionTable) {
  const struct {
    const char* member;
    int32_t expected;
  } kCases[] = {
      {"absent", 0},
      {"null", 0},
      {"12", 12},
      {"-12", -12},
      {"12.9", 12},
      {"-12.9", -12},
      {"0.5", 0},
      {"-0.5", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"2147483647.5", INT32_MAX},
      {"-2147483648.9", INT32_MIN},
      {"3e9", INT32_MIN},
      {"-3e9", INT32_MIN},
      {"1e300", INT32_MIN},
      {"18446744073709551615", INT32_MIN},
      {R"("12")", 12},
      {R"("+12")", 12},
      {R"("-12")", -12},
      {R"("0012")", 12},
      {R"("2147483647")", INT32_MAX},
      {R"("-2147483648")", INT32_MIN},
      {R"("2147483648")", 0},
      {R"("-2147483649")", 0},
      {R"("99999999999999999999")", 0},
      {R"(" 12")", 0},
      {R"("12 ")", 0},
      {R"("12.0")", 0},
      {R"("0x10")", 0},
      {R"("")", 0},
      {R"("+")", 0},
      {R"("-")", 0},
      {R"("+-1")", 0},
      {R"("1e3")", 0},
      {R"("１２")", 0},  // full-width digits are not decimal digits
      {"true", 0},
      {"false", 0},
      {"{}", 0},
      {"[1]", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(getInt(Member(c.member).value()), c.expected) << c.member;
  }
}

// Absent, null, boolean, object and array values give a single space. Numbers are written through
// the int rule, so 3e10 gives "-2147483648". Text that cannot be fully encoded in GBK gives an
// empty GB2312 string, though the UTF-8 form is kept.
TEST(GetStringTest, FollowsTheCoercionTable) {
  const struct {
    const char* member;
    std::string gb2312;
    std::string origin;
  } kCases[] = {
      {"absent", " ", " "},
      {"null", " ", " "},
      {"5", "5", "5"},
      {"12.9", "12", "12"},
      {"-0.5", "0", "0"},
      {"3e10", "-2147483648", "-2147483648"},
      {R"("abc")", "abc", "abc"},
      {R"("")", "", ""},
      {R"("中")", "\xD6\xD0", "中"},
      {R"("a€")", "a\x80", "a€"},
      {R"("😀中")", "", "😀中"},  // outside GBK: the whole text is lost
      {R"("\ufffd")", "", "\xEF\xBF\xBD"},
      {"true", " ", " "},
      {"{}", " ", " "},
      {"[]", " ", " "},
  };
  for (const auto& c : kCases) {
    const Member m(c.member);
    EXPECT_EQ(getString(m.value()), c.gb2312) << c.member;
    EXPECT_EQ(getOriginString(m.value()), c.origin) << c.member;
  }
}

}  // namespace
}  // namespace vbx
