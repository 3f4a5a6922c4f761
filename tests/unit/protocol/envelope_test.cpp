/*
 * Tests ReadEnvelope, which reads a request into Act, Tokenid and an optional Para object, or
 * gives a non-empty error. Envelope member names match regardless of case, the last one in the
 * text wins, and null gives the zero value. tokenid must be an integer literal within int32, act
 * must be a string, and para must be an object or null. Trailing text, comments, trailing commas,
 * text that is not UTF-8 and numbers too large for a double are refused.
 */
#include "protocol/envelope.h"

#include <gtest/gtest.h>

#include <optional>

#include "protocol/coercions.h"

namespace vbx {
namespace {

// Defaults hold for refused cases and for readable cases with no members, where act is empty, the
// token is 0 and there is no para.
struct EnvelopeCase {
  const char* text;
  bool readable;
  const char* act = "";
  int32_t tokenid = 0;
  bool has_para = false;
};

// A null para counts as no para, and a repeated tokenid is checked even when a later one overrides
// it, as the "x" then 1 case shows.
const EnvelopeCase kEnvelopeCases[] = {
    {R"({})", true},
    {R"(null)", true},
    {"  \n{\"act\":\"X\",\"para\":{}}\t\r\n ", true, "X", 0, true},
    {R"({"ACT":"ZHT_DevInfo","TokenId":7,"Para":{}})", true, "ZHT_DevInfo", 7, true},
    {R"({"aCt":"x","TOKENID":-2147483648,"pArA":{"a":1}})", true, "x", INT32_MIN, true},
    {R"({"tokenid":2147483647,"para":{}})", true, "", INT32_MAX, true},
    {R"({"tokenid":-0,"para":{}})", true, "", 0, true},
    {R"({"act":null,"tokenid":null,"para":{}})", true, "", 0, true},
    {R"({"para":null})", true},
    {R"({"other":[1,{"x":"y"}],"act2":5,"para":{}})", true, "", 0, true},
    // Repeated members, in any spelling: the last one in the text wins; null
    // gives the zero value.
    {R"({"act":"a","ACT":"b","act":"c","para":{}})", true, "c", 0, true},
    {R"({"act":"a","Act":"b","para":{}})", true, "b", 0, true},
    {R"({"act":"a","act":null,"para":{}})", true, "", 0, true},
    {R"({"para":{},"PARA":null})", true},
    {R"({"tokenid":3,"tokenid":null,"para":{}})", true, "", 0, true},
    // Refused.
    {R"({"para":"x"})", false},
    {R"({"para":[]})", false},
    {R"({"para":1})", false},
    {R"({"tokenid":"7","para":{}})", false},
    {R"({"tokenid":7.5,"para":{}})", false},
    {R"({"tokenid":7.0,"para":{}})", false},
    {R"({"tokenid":7e0,"para":{}})", false},
    {R"({"tokenid":2147483648,"para":{}})", false},
    {R"({"tokenid":-2147483649,"para":{}})", false},
    {R"({"tokenid":18446744073709551616,"para":{}})", false},
    {R"({"tokenid":true,"para":{}})", false},
    {R"({"act":5,"para":{}})", false},
    {R"({"act":{},"para":{}})", false},
    {R"({"act":["x"],"para":{}})", false},
    {R"({"tokenid":"x","tokenid":1,"para":{}})", false},  // overridden, still checked
    {R"({"para":{}} x)", false},
    {R"({"para":{}}{})", false},
    {R"({"para":{},})", false},
    {R"({"para":{}/**/})", false},
    {R"([])", false},
    {R"("x")", false},
    {R"(5)", false},
    {R"(true)", false},
    {"", false},
    {"   ", false},
    {R"({"para":{})", false},
    {"{\"act\":\"\xC3\",\"para\":{}}", false},  // not UTF-8
    {R"({"para":{"a":1e400}})", false},
};

TEST(ReadEnvelopeTest, FollowsTheEnvelopeRules) {
  for (const EnvelopeCase& c : kEnvelopeCases) {
    SCOPED_TRACE(c.text);
    const EnvelopeReading r = ReadEnvelope(c.text);
    EXPECT_EQ(r.error.empty(), c.readable) << r.error;
    // When a readable case is refused, the line above has already failed, and its fields are not
    // compared.
    if (!c.readable || !r.error.empty()) continue;
    EXPECT_EQ(r.envelope.Act, c.act);
    EXPECT_EQ(r.envelope.Tokenid, c.tokenid);
    EXPECT_EQ(r.envelope.Para.has_value(), c.has_para);
  }
}

TEST(ReadEnvelopeTest, DescribesEveryFailure) {
  for (const char* text : {"{", R"({"tokenid":"7","para":{}})", R"([1])", R"({"para":{}} 1)"}) {
    EXPECT_FALSE(ReadEnvelope(text).error.empty()) << text;
  }
}

TEST(ReadEnvelopeTest, KeepsParaMembersAsSentWithExactNames) {
  const EnvelopeReading r =
      ReadEnvelope(R"({"para":{"a":"中","A":1,"b":{"c":[true,null]},"\u0064":"esc","a":"last"}})");
  ASSERT_TRUE(r.error.empty()) << r.error;
  const boost::json::object& para = *r.envelope.Para;
  EXPECT_EQ(getOriginString(ParaMember(para, "a")), "last");
  EXPECT_EQ(getInt(ParaMember(para, "A")), 1);
  EXPECT_EQ(getOriginString(ParaMember(para, "d")), "esc");
  EXPECT_EQ(ParaMember(para, "B"), nullptr);
  EXPECT_TRUE(ParaMember(para, "b")->is_object());
}

TEST(ReadEnvelopeTest, ReadsParaNumbersWithCorrectRounding) {
  // 0.99999999999999999 is nearer to 1 than to any smaller double, and
  // 2147483647.9999999999 rounds to 2^31; a sloppy conversion truncates both
  // to the integer below.
  const EnvelopeReading r =
      ReadEnvelope(R"({"para":{"a":0.99999999999999999,"b":2147483647.9999999999,"c":1e-400}})");
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(getInt(ParaMember(*r.envelope.Para, "a")), 1);
  // 2147483647.9999999999 rounds to 2^31, just above INT32_MAX, so the coercion table gives
  // INT32_MIN; 1e-400 underflows to 0.
  EXPECT_EQ(getInt(ParaMember(*r.envelope.Para, "b")), INT32_MIN);
  EXPECT_EQ(getInt(ParaMember(*r.envelope.Para, "c")), 0);
}

TEST(ReadEnvelopeTest, RefusesNestingBeyondTheLimitWithoutCrashing) {
  std::string deep = R"({"para":{"a":)";
  // The nesting is deliberately 10 levels past kMaxEnvelopeDepth.
  deep += std::string(kMaxEnvelopeDepth + 10, '[') + std::string(kMaxEnvelopeDepth + 10, ']');
  deep += "}}";
  EXPECT_FALSE(ReadEnvelope(deep).error.empty());
}

}  // namespace
}  // namespace vbx
