/*
 * Tests DealRequest, which reads one request text, prints a trace to stdout and returns the reply
 * JSON. Refused requests give result -1234 and a trace line with the reader's error, or "<nil>"
 * when there is no para. Readable requests add the return value and the reply JSON to the trace,
 * except for finished replies, which trace only the request. Storage passwords are masked in every
 * trace line.
 */
#include "protocol/dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/result_codes.h"

namespace vbx {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Traced {
  std::string reply;
  std::string trace;
};

// Stdout is captured around one request so that the whole trace of that request is compared.
Traced Deal(std::string_view request) {
  testing::internal::CaptureStdout();
  std::string reply = DealRequest(request);
  return {std::move(reply), testing::internal::GetCapturedStdout()};
}

// A readable request with no para object is refused, and its error line shows "<nil>" in place of
// a reader error.
TEST(DealRequestTest, RefusesRequestWithoutParaAndTracesNil) {
  for (const char* request : {"{}", R"({"act":"ZHT_DevInfo","para":null})", "null"}) {
    const Traced t = Deal(request);
    EXPECT_EQ(t.reply, R"({"result":-1234})") << request;
    EXPECT_EQ(t.trace, "收到JSON: " + std::string(request) + "\njson unmarshal error: <nil>\n");
  }
}

// Unreadable text is refused with the reader's own description, and no return-value line follows.
TEST(DealRequestTest, RefusesUnreadableRequestWithTheReadersDescription) {
  for (const char* request : {R"({"para":{}} trailing)", R"({"tokenid":7.5,"para":{}})", "[1]"}) {
    const Traced t = Deal(request);
    EXPECT_EQ(t.reply, R"({"result":-1234})") << request;
    EXPECT_THAT(t.trace, HasSubstr("\njson unmarshal error: "));
    EXPECT_THAT(t.trace, Not(HasSubstr("<nil>")));
    EXPECT_THAT(t.trace, Not(HasSubstr("返回值")));
  }
}

// Member names are matched without regard to case, but the act value is not, so an unmatched act
// still answers 0 and echoes the token.
TEST(DealRequestTest, UnknownActRepliesZeroWithTheToken) {
  // Letter case counts in the act, so this matches no command.
  const Traced t = Deal(R"({"ACT":"zht_devinfo","TokenId":7,"Para":{"a":0}})");
  EXPECT_EQ(t.reply, R"({"result":0,"tokenid":7})");
  EXPECT_EQ(t.trace,
            "收到JSON: {\"ACT\":\"zht_devinfo\",\"TokenId\":7,\"Para\":{\"a\":0}}\n"
            "返回值: 0\n"
            "返回值json: {\"result\":0,\"tokenid\":7}\n");
}

TEST(DealRequestTest, MissingTokenGivesZero) {
  EXPECT_EQ(Deal(R"({"para":{}})").reply, R"({"result":0,"tokenid":0})");
}

// Only the masked request line is traced here; neither return-value line appears, because the
// finished reply is returned as it is.
TEST(DealRequestTest, ReturnsFinishedReplyUnchangedWithOnlyTheMaskedRequestTraced) {
  // A storage read above the bound is answered with a finished reply and
  // calls no device.
  const std::string para = R"({"b":1,"d":"hunter2","f":)" + std::to_string(kStorageMaxRead + 1);
  const Traced t = Deal(R"({"act":"ZHT_Storage","tokenid":2,"para":)" + para + "}}");
  EXPECT_EQ(t.reply, R"({"result":)" + std::to_string(kResultStorageTooLarge) +
                         R"(,"outbuf":"","tokenid":2})");
  EXPECT_EQ(t.trace, R"(收到JSON: {"act":"ZHT_Storage","tokenid":2,"para":{"b":1,"d":"***","f":)" +
                         std::to_string(kStorageMaxRead + 1) + "}}\n");
}

// Masking also runs on requests refused for a bad tokenid.
TEST(DealRequestTest, TracesStoragePasswordMaskedInRefusedRequest) {
  // Refused for the bad tokenid, so no device is involved; the trace line
  // still must not show the password.
  const Traced t = Deal(R"({"act":"ZHT_Storage","tokenid":"x","para":{"d":"hunter2"}})");
  EXPECT_EQ(t.reply, R"({"result":-1234})");
  EXPECT_THAT(t.trace, Not(HasSubstr("hunter2")));
  EXPECT_THAT(t.trace, HasSubstr(R"("tokenid":"x")"));
}

}  // namespace
}  // namespace vbx
