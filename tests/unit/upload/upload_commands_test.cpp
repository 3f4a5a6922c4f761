// The acts "ZHT_Remote" and "UploadFile": upload ids, address checks, the
// choice of HTTP or HTTPS, the remove flag and the failure events.

#include "upload/upload_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "loopback_server.h"
#include "protocol/result_codes.h"
#include "upload/upload_fail.h"
#include "upload_events.h"
#include "upload_test_support.h"

namespace vbx {
namespace {

using test::Answer;
using test::LoopbackServer;
using test::RecordedRequest;

// The handler for every upload in this file: a 200 with a short body.
Answer UploadOk(const RecordedRequest&) {
  Answer answer;
  answer.body = "upload ok";
  return answer;
}

// The failure event that both acts post: type 51 on channel 0, with the upload id as handle and
// the code and message as given.
boost::json::object FailureEvent(int32_t id, int32_t result, const char* message) {
  return {{"ch", 0}, {"e_type", 51}, {"e_handle", id}, {"l_result", result}, {"e_data", message}};
}

class UploadCommandsTest : public ::testing::Test {
 protected:
  // Dropping leftover events makes NextEvent return only this test's events, in order.
  void SetUp() override { test::DrainEvents(); }

  test::ScratchDir scratch_;
  test::LogCapture log_;
  // One plain-HTTP server per test, started with the fixture and stopped with it.
  LoopbackServer server_{UploadOk};
};

// Both acts draw ids from one counter, giving first, first + 1, first + 2 and first + 3 across
// four calls. An act that fails on its address still uses up an id, even though it returns an
// error code.
TEST_F(UploadCommandsTest, EveryActTakesTheNextIdAlsoWhenItsAddressIsRejected) {
  std::string wav = scratch_.Write("a.wav", "RIFF");
  int32_t first = UploadFileCommand({{"a", server_.Url("/")}, {"b", wav}});
  ASSERT_GT(first, 200);
  EXPECT_EQ(test::NextEvent().at("e_handle"), first);

  EXPECT_EQ(UploadFileCommand({{"a", "http://a/b"}, {"b", wav}}), kResultBadUploadAddress);
  EXPECT_EQ(test::NextEvent(), FailureEvent(first + 1, -1238, "网址格式不合法"));
  EXPECT_EQ(ZHT_RemoteCommand({{"d", wav}}), kResultBadUploadAddress);  // no address
  EXPECT_EQ(test::NextEvent(), FailureEvent(first + 2, -1238, "网址格式不合法"));

  // Spaces around the address are tolerated, and a successful upload posts event type 50.
  EXPECT_EQ(ZHT_RemoteCommand({{"c", "  " + server_.Url("/") + "  "}, {"d", wav}}), first + 3);
  EXPECT_EQ(test::NextEvent().at("e_type"), 50);
}

TEST_F(UploadCommandsTest, FailedUploadPostsItsCodeAndMessageBeforeReturning) {
  int32_t id = UploadFileCommand({{"a", server_.Url("/")}});  // no path: " " is not a .wav
  EXPECT_EQ(id, kUploadNotWav);
  boost::json::object event = test::NextEvent();
  EXPECT_EQ(event.at("l_result"), kUploadNotWav);
  EXPECT_EQ(event.at("e_data"), "未知错误");

  // gone.wav has the .wav ending but does not exist, so it passes the extension check and fails on
  // open.
  std::string missing = (scratch_.path() / "gone.wav").string();
  EXPECT_EQ(UploadFileCommand({{"a", server_.Url("/")}, {"b", missing}}), kUploadFileOpenFailed);
  EXPECT_EQ(test::NextEvent().at("e_data"), "文件打开失败");
}

TEST_F(UploadCommandsTest, HttpsInTheFirstTenBytesChoosesTheTlsUpload) {
  std::string wav = scratch_.Write("a.wav", "RIFF");
  // Nothing listens there: only the TLS upload writes "SSL err:" lines.
  std::string closed = "127.0.0.1:" + std::to_string(test::UnusedPort()) + "/";
  // Both spellings differ in case from "https", so the scheme test must ignore case.
  for (std::string address : {"HTTPS://" + closed, "HtTpS://" + closed}) {
    test::LogCapture log;
    EXPECT_EQ(UploadFileCommand({{"a", address}, {"b", wav}}), kUploadPostFailed) << address;
    EXPECT_TRUE(log.HasLineStarting("SSL err:")) << address;
    EXPECT_EQ(test::NextEvent().at("e_data"), "错误详情查看日志文件");
  }
  test::LogCapture log;
  // Lower-case http takes the plain upload, whose error lines start with "err:" and not "SSL
  // err:".
  EXPECT_EQ(UploadFileCommand({{"a", "http://" + closed}, {"b", wav}}), kUploadPostFailed);
  EXPECT_FALSE(log.HasLineStarting("SSL err:"));
  EXPECT_TRUE(log.HasLineStarting("err:"));
}

TEST_F(UploadCommandsTest, OnlyZhtRemoteWithRemoveFlagOneDeletesTheFile) {
  struct Case {
    bool remote;
    boost::json::value flag;  // null: member absent
    bool deleted;
  };
  // In ZHT_Remote, flag "b" as the number 1 or the string "1" deletes the file, while 2 or an
  // absent flag keeps it. UploadFile uses "b" as the path, so the flag set at 578 is overwritten
  // and the file stays.
  const Case cases[] = {
      {true, 1, true},        {true, "1", true}, {true, 2, false},
      {true, nullptr, false}, {false, 1, false},
  };
  for (const Case& c : cases) {
    // The file is written anew for each case, because an earlier case may have deleted it.
    std::string wav = scratch_.Write("r.wav", "RIFF");
    Para para;
    if (!c.flag.is_null()) para["b"] = c.flag;
    if (c.remote) {
      para["c"] = server_.Url("/");
      para["d"] = wav;
      EXPECT_GT(ZHT_RemoteCommand(para), 200);
    } else {
      para["a"] = server_.Url("/");
      para["b"] = wav;
      EXPECT_GT(UploadFileCommand(para), 200);
    }
    EXPECT_EQ(!std::filesystem::exists(wav), c.deleted)
        << (c.remote ? "ZHT_Remote " : "UploadFile ") << boost::json::serialize(c.flag);
  }
}

TEST(UploadFailMessageTest, ChoosesMessageByCode) {
  // -5332, -5356 and -5001 share one message, while -5000 and -14 fall to the default.
  const std::pair<int32_t, const char*> cases[] = {
      {-1234, "参数解析失败"},
      {-1235, "返回结果序列化失败"},
      {-1238, "网址格式不合法"},
      {-11, "文件打开失败"},
      {-5332, "错误详情查看日志文件"},
      {-5356, "错误详情查看日志文件"},
      {-5001, "错误详情查看日志文件"},
      {-5000, "未知错误"},
      {-14, "未知错误"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(UploadFailMessage(code), message) << code;
}

}  // namespace
}  // namespace vbx
