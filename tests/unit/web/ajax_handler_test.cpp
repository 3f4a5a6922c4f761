/*
 * Table tests for the web layer's request helpers. They cover cutting the tokenid member from
 * replies, reading form values from query strings and bodies, masking a password in traced URLs,
 * choosing an AJAX branch, composing the request text, and turning a timeout string into
 * milliseconds. Each row is checked on its own, with its input streamed into the failure message.
 */
#include "web/ajax_handler.h"

#include <gtest/gtest.h>

#include "web/form_values.h"
#include "web/long_poll.h"

namespace vbx::web {
namespace {

// The last "tokenid" occurrence is cut together with the comma before it. When that occurrence
// sits at position 1, right after the brace, the reply is kept as it is.
TEST(TrimTokenid0, CutsTheTokenidMember) {
  struct Case {
    const char* reply;
    const char* trimmed;
  } cases[] = {
      {R"({"result":5,"tokenid":7})", R"({"result":5})"},
      {R"({"result":1,"outbuf":"x","tokenid":0})", R"({"result":1,"outbuf":"x"})"},
      {R"({"result":-1234})", R"({"result":-1234})"},
      {R"({"tokenid":3})", R"({"tokenid":3})"},  // found at position 1: unchanged
      {R"({"a":"\"tokenid\"","tokenid":2})", R"({"a":"\"tokenid\""})"},  // the last one counts
      {"", ""},
  };
  for (auto const& c : cases) EXPECT_EQ(TrimTokenid0(c.reply), c.trimmed) << c.reply;
}

TEST(FormValues, DecodesQueryAndPrefersBodyValues) {
  // "+" decodes to a space and %XX to a byte. A repeated name keeps its first value, and a name
  // without "=" gets an empty value.
  FormValues query("GET", "/x?a=1+2&b=%E4%B8%AD&a=second&c", "", "");
  EXPECT_EQ(query.Get("a"), "1 2");
  EXPECT_EQ(query.Get("b"), "\xE4\xB8\xAD");
  EXPECT_EQ(query.Get("c"), "");
  EXPECT_EQ(query.Get("missing"), "");

  // Badly escaped pairs and pairs with ';' are skipped, the rest still count.
  FormValues bad("GET", "/?a=%zz&b=ok&c;d=1&e=%4", "", "");
  EXPECT_EQ(bad.Get("a"), "");
  EXPECT_EQ(bad.Get("b"), "ok");
  EXPECT_EQ(bad.Get("c;d"), "");
  EXPECT_EQ(bad.Get("e"), "");

  // With a urlencoded body, body values override query values of the same name, and names only in
  // the query stay. Parameters after ";" in the content type do not matter.
  for (const char* method : {"POST", "PUT", "PATCH"}) {
    FormValues form(method, "/?a=query&q=1", "application/x-www-form-urlencoded; charset=utf-8",
                    "a=body");
    EXPECT_EQ(form.Get("a"), "body") << method;
    EXPECT_EQ(form.Get("q"), "1") << method;
  }
  // A body is ignored for GET and for any content type that is not form data.
  FormValues get("GET", "/?a=query", "application/x-www-form-urlencoded", "a=body");
  EXPECT_EQ(get.Get("a"), "query");
  FormValues json("POST", "/?a=query", "application/json", "a=body");
  EXPECT_EQ(json.Get("a"), "query");
}

TEST(FormValues, ReadsMultipartFieldsButNotFiles) {
  // Part headers match regardless of case, the file part is left out, a value may contain CRLF,
  // and the preamble before the first boundary is skipped.
  std::string body =
      "preamble\r\n--b1\r\nContent-Disposition: form-data; name=\"act\"\r\n\r\ncheck_ver\r\n"
      "--b1\r\ncontent-disposition: form-data; name=\"f\"; filename=\"x.wav\"\r\n"
      "Content-Type: audio/wav\r\n\r\nRIFF\r\n"
      "--b1\r\nContent-Disposition: form-data; name=\"para\"\r\n\r\n{\"a\":\"1\r\n2\"}\r\n"
      "--b1--\r\n";
  // The boundary is given in quotes and must be unquoted before use.
  FormValues form("POST", "/?act=query", "multipart/form-data; boundary=\"b1\"", body);
  EXPECT_EQ(form.Get("act"), "check_ver");
  EXPECT_EQ(form.Get("para"), "{\"a\":\"1\r\n2\"}");
  EXPECT_EQ(form.Get("f"), "");

  // A body cut short keeps the fields read before the cut.
  FormValues cut("POST", "/", "multipart/form-data; boundary=b1",
                 body.substr(0, body.find("filename")));
  EXPECT_EQ(cut.Get("act"), "check_ver");
  EXPECT_EQ(cut.Get("para"), "");
}

TEST(TraceableTarget, MasksOnlyTheStoragePassword) {
  // The para JSON is sent percent-encoded; only member d of ZHT_Storage may be replaced, by "***".
  std::string para = PercentEncode(R"({"a":0,"d":"pw1"})");
  std::string traced = TraceableTarget("/p?callback=cb&para=" + para + "&z=1", "ZHT_Storage");
  EXPECT_EQ(traced.find("pw1"), std::string::npos);
  EXPECT_TRUE(traced.starts_with("/p?callback=cb&para=")) << traced;
  EXPECT_TRUE(traced.ends_with("&z=1")) << traced;
  std::string decoded;
  // 20 is the length of "/p?callback=cb&para=", and 24 adds the 4 of "&z=1", leaving only the
  // re-encoded para value.
  ASSERT_TRUE(PercentDecode(traced.substr(20, traced.size() - 24), true, &decoded));
  EXPECT_EQ(decoded, R"({"a":0,"d":"***"})");

  // Other acts, and URLs without a para, are traced as received.
  EXPECT_EQ(TraceableTarget("/p?para=" + para, "check_ver"), "/p?para=" + para);
  EXPECT_EQ(TraceableTarget("/p", "ZHT_Storage"), "/p");
  // A bad escape anywhere in the query leaves the whole target unchanged.
  EXPECT_EQ(TraceableTarget("/p?a=%zz&para=x", "ZHT_Storage"), "/p?a=%zz&para=x");
}

// An origin together with a private-network value makes a preflight, whatever the method. act=get
// makes PUT and DELETE long polls. GET with act=GET and POST run commands, and methods match
// case-sensitively.
TEST(EchoAJAX, PicksTheBranch) {
  struct Case {
    const char* method;
    const char* target;
    const char* origin;
    const char* private_network;
    AjaxBranch branch;
  } cases[] = {
      {"OPTIONS", "/?act=x", "https://o", "true", AjaxBranch::kPreflight},
      {"GET", "/?act=get", "https://o", "true", AjaxBranch::kPreflight},
      {"OPTIONS", "/?act=x", "https://o", "", AjaxBranch::kOtherMethod},
      {"PUT", "/?act=get", "", "", AjaxBranch::kLongPoll},
      {"DELETE", "/?act=get", "", "true", AjaxBranch::kLongPoll},
      {"GET", "/?act=GET", "", "", AjaxBranch::kCommand},
      {"POST", "/?act=x", "", "", AjaxBranch::kCommand},
      {"get", "/?act=x", "", "", AjaxBranch::kOtherMethod},
      {"PUT", "/?act=x", "", "", AjaxBranch::kOtherMethod},
  };
  for (auto const& c : cases) {
    AjaxPlan plan = EchoAJAX({c.method, c.target, c.origin, c.private_network, "", ""});
    EXPECT_EQ(plan.branch, c.branch) << c.method << " " << c.target;
  }
}

TEST(EchoAJAX, ComposesTheRequestTextVerbatim) {
  // act is decoded and placed inside quotes with no escaping, so a%22b becomes a"b there; para is
  // decoded and placed bare. timeout is passed on as the raw string.
  AjaxPlan plan = EchoAJAX({"GET", "/?act=a%22b&para=%7B%22a%22%3A1%7D&timeout=7", "", "", "", ""});
  EXPECT_EQ(plan.request_text, R"({"act":"a"b","para":{"a":1}})");
  EXPECT_EQ(plan.timeout, "7");
  // With neither value present, act is empty and nothing follows para's colon.
  EXPECT_EQ(EchoAJAX({"GET", "/", "", "", "", ""}).request_text, R"({"act":"","para":})");
}

// Empty or unparsable text gives 29000. From 1001 upward, 1000 is subtracted: 1500 gives 500, 1001
// gives 1 and 2147483647 gives 2147482647. Values of 1000 and below, zero and negatives pass
// unchanged. A single leading "+" is accepted, and values outside the 32-bit signed range count as
// unparsable.
TEST(LongPollTimeoutMs, FollowsTheTimeoutRules) {
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"", 29000},
      {"1500", 500},
      {"1000", 1000},
      {"1001", 1},
      {"0", 0},
      {"-5", -5},
      {"+2000", 1000},
      {"abc", 29000},
      {"1.5", 29000},
      {" 100", 29000},
      {"100 ", 29000},
      {"+", 29000},
      {"-", 29000},
      {"+-5", 29000},
      {"2147483647", 2147482647},
      {"2147483648", 29000},
      {"-2147483648", -2147483648LL},
      {"-2147483649", 29000},
  };
  for (auto const& c : cases) EXPECT_EQ(LongPollTimeoutMs(c.text), c.ms) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vbx::web
