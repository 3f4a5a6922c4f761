// The plain upload against real servers on loopback: the request's exact
// bytes, the outcomes by answer, the producer's and the POST's failures,
// redirects, and the file's removal.

#include "upload/http_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "loopback_server.h"
#include "protocol/result_codes.h"
#include "upload/upload_transfer.h"
#include "upload_events.h"
#include "upload_test_support.h"

namespace vbx {
namespace {

using test::Answer;
using test::LoopbackServer;
using test::RecordedRequest;

// Builds an answer with only the status and body set; every other field keeps its default.
Answer Reply(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// scratch_ holds the files that are uploaded; log_ collects log lines for HasLineStarting checks.
class HttpUploadTest : public ::testing::Test {
 protected:
  // Writes a file under the scratch directory and returns its path, named rec.wav unless told
  // otherwise.
  std::string Recording(const std::string& name = "rec.wav", const std::string& content =
                                                                 "RIFF\0data"
                                                                 "\x01\x02") {
    return scratch_.Write(name, content);
  }

  test::ScratchDir scratch_;
  test::LogCapture log_;
};

// The query's fields become form fields ahead of the file part. Only the first value of a is sent,
// b goes as an empty field, and the pairs dropped by the query rules are not sent. The body is
// chunked with no Content-Length or Expect header, and a confirmed upload returns the handle, 201.
TEST_F(HttpUploadTest, StreamsExactFormChunkedWithoutContentLength) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "upload ok"); });
  // The byte count 7 keeps the NUL in the string. The 300000 extra bytes make the file large
  // enough to need streaming, and the NUL and 0xff check that binary bytes arrive unchanged.
  std::string wav(std::string("RIFF\0\x01\xff", 7) + std::string(300000, 'w'));
  std::string path = scratch_.Write("a\"b.wav", wav);
  std::string url = server.Url("/up/load?a=1&a=2&b&c%zz=3&d;e=4");

  EXPECT_EQ(postFormDataWithSingleFile(201, url, path, "filedata1", 0), 201);

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/up/load?a=1&a=2&b&c%zz=3&d;e=4");
  EXPECT_TRUE(request.chunked);
  EXPECT_EQ(request.headers.count("content-length"), 0u);
  EXPECT_EQ(request.headers.count("expect"), 0u);
  std::string content_type = request.headers.at("content-type");
  ASSERT_THAT(content_type, ::testing::MatchesRegex("multipart/form-data; boundary=[0-9a-f]{60}"));
  // The boundary is everything after the '=' in "multipart/form-data; boundary=".
  std::string boundary = content_type.substr(content_type.find('=') + 1);
  std::string escaped_path = path;
  // Each quote gets a backslash; at += 2 steps past the inserted backslash and the quote, so the
  // same quote is not found again.
  for (size_t at = 0; (at = escaped_path.find('"', at)) != std::string::npos; at += 2) {
    escaped_path.insert(at, "\\");
  }
  EXPECT_EQ(request.body,
            "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
                "\r\n--" +
                boundary +
                "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n"
                "\r\n--" +
                boundary + "\r\nContent-Disposition: form-data; name=\"filedata1\"; filename=\"" +
                escaped_path + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + wav +
                "\r\n--" + boundary + "--\r\n");
  EXPECT_TRUE(std::filesystem::exists(path));  // remove 0 keeps the file
}

// The result is the handle (7) when the body confirms the upload and 0 when it does not, whatever
// the status: 500 with "upload ok" still gives 7.
TEST_F(HttpUploadTest, ResultFollowsTheAnswerBodyNotTheStatus) {
  struct Case {
    int status;
    const char* body;
    const char* zdname;
    int32_t result;
  };
  const Case cases[] = {
      {200, "UPLOAD OK", "filedata1", 7},
      {200, "result:10", "filedata1", 7},
      {200, R"({"result":1})", "filedata1", 0},
      {500, "upload ok", "filedata1", 7},
      {200, "", "filedata1", 0},
      {200, "", "file", 7},
      {404, "nope", "file", 0},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Reply(c.status, c.body); });
    EXPECT_EQ(postFormDataWithSingleFile(7, server.Url("/"), Recording(), c.zdname, 0), c.result)
        << c.status << " " << c.body << " " << c.zdname;
  }
}

// Each upload posts one event. e_type is 50 when confirmed and 51 when not, l_result is 1 or 0,
// e_handle is the handle, and e_data is the answer body up to its first NUL byte.
TEST_F(HttpUploadTest, PostsOutcomeEventWithAnswerBodyCutAtZeroByte) {
  struct Case {
    std::string body;
    const char* zdname;
    int e_type;
    int l_result;
    const char* e_data;
  };
  const Case cases[] = {
      {"upload ok", "filedata1", 50, 1, "upload ok"},
      {"nope", "filedata1", 51, 0, "nope"},
      {"", "file", 50, 1, ""},
      {std::string("result:1\0tail", 13), "filedata1", 50, 1, "result:1"},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&c](const RecordedRequest&) { return Reply(200, c.body); });
    // Clears events left by earlier cases, so NextEvent sees only this upload's event.
    test::DrainEvents();
    postFormDataWithSingleFile(42, server.Url("/"), Recording(), c.zdname, 0);
    boost::json::object event = test::NextEvent();
    EXPECT_EQ(event, (boost::json::object{{"ch", 0},
                                          {"e_type", c.e_type},
                                          {"e_handle", 42},
                                          {"l_result", c.l_result},
                                          {"e_data", c.e_data}}))
        << c.e_data;
    EXPECT_TRUE(test::NextEvent().empty());  // exactly one event per upload
  }
}

// Two uploads in a row use one connection. Then four run at once, giving 2 + 4 = 6 requests in
// all.
TEST_F(HttpUploadTest, SharedClientReusesConnectionsAcrossUploadsAndThreads) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "upload ok"); });
  EXPECT_EQ(postFormDataWithSingleFile(1, server.Url("/"), Recording(), "filedata1", 0), 1);
  EXPECT_EQ(postFormDataWithSingleFile(2, server.Url("/"), Recording(), "filedata1", 0), 2);
  EXPECT_EQ(server.Connections(), 1);

  // Several uploads at once share the pool safely; each gets its own answer.
  std::vector<std::thread> uploads;
  std::vector<int32_t> results(4);
  for (int i = 0; i < 4; ++i) {
    std::string path = Recording("t" + std::to_string(i) + ".wav", std::string(200000, 'x'));
    // i and path are captured by value because the loop changes them; each thread writes only its
    // own slot in results.
    uploads.emplace_back([&, i, path] {
      results[i] = postFormDataWithSingleFile(100 + i, server.Url("/"), path, "filedata1", 0);
    });
  }
  for (auto& upload : uploads) upload.join();
  EXPECT_EQ(results, (std::vector<int32_t>{100, 101, 102, 103}));
  EXPECT_EQ(server.Requests().size(), 6u);
}

// The file is deleted only when the remove flag is 1 and the answer confirms the upload; flag 2
// keeps it. Extensions in mixed case such as .Wav are still accepted, as the result 4 shows.
TEST_F(HttpUploadTest, RemovesFileOnlyAfterConfirmedUploadWithRemoveOne) {
  LoopbackServer server([](const RecordedRequest& request) {
    return Reply(200, request.target == "/ok" ? "upload ok" : "no");
  });
  std::string kept_unconfirmed = Recording("a.WAV");
  EXPECT_EQ(postFormDataWithSingleFile(3, server.Url("/no"), kept_unconfirmed, "filedata1", 1), 0);
  EXPECT_TRUE(std::filesystem::exists(kept_unconfirmed));

  std::string kept_flag_two = Recording("b.Wav");
  EXPECT_EQ(postFormDataWithSingleFile(4, server.Url("/ok"), kept_flag_two, "filedata1", 2), 4);
  EXPECT_TRUE(std::filesystem::exists(kept_flag_two));

  std::string removed = Recording("c.wav");
  EXPECT_EQ(postFormDataWithSingleFile(5, server.Url("/ok"), removed, "filedata1", 1), 5);
  EXPECT_FALSE(std::filesystem::exists(removed));
  EXPECT_TRUE(log_.HasLineStarting("删除录音" + removed + "成功。\r\n"));
}

// A path that does not end in ".wav" is refused with kUploadNotWav, and no request reaches the
// server.
TEST_F(HttpUploadTest, RefusesNonWavPathsBeforeConnecting) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "upload ok"); });
  for (const char* name : {"a.wave", "a.wa", "wav", "a.mp3"}) {
    std::string path = (scratch_.path() / name).string();
    // A bare name with no directory.
    if (std::string(name) == "wav") path = "wav";
    EXPECT_EQ(postFormDataWithSingleFile(1, server.Url("/"), path, "file", 0), kUploadNotWav)
        << name;
  }
  EXPECT_TRUE(server.Requests().empty());
}

// When the file is missing, the form is still sent with an empty file part. The call then returns
// kUploadFileOpenFailed and logs a line starting "err23:".
TEST_F(HttpUploadTest, MissingFileGivesMinus11AfterSendingAnEmptyForm) {
  LoopbackServer server([](const RecordedRequest&) { return Reply(200, "upload ok"); });
  std::string path = (scratch_.path() / "gone.wav").string();
  EXPECT_EQ(postFormDataWithSingleFile(1, server.Url("/?x=1"), path, "file", 0),
            kUploadFileOpenFailed);
  EXPECT_TRUE(log_.HasLineStarting("err23:"));
  auto requests = server.Requests();
  // substr(30) removes "multipart/form-data; boundary=" (20 + 10 characters), leaving the boundary
  // alone.
  ASSERT_EQ(requests.size(), 1u);
  // The form still ends with its closing delimiter after the empty file part.
  EXPECT_THAT(requests[0].body,
              ::testing::EndsWith("\r\n\r\n\r\n--" +
                                  requests[0].headers.at("content-type").substr(30) + "--\r\n"));
}

// Nothing listens on the port, so the POST fails, "err:" is logged and no event is posted.
TEST_F(HttpUploadTest, RefusedConnectionIsAFailedPost) {
  std::string url = "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/up";
  test::DrainEvents();
  EXPECT_EQ(postFormDataWithSingleFile(1, url, Recording(), "file", 0), kUploadPostFailed);
  EXPECT_TRUE(log_.HasLineStarting("err:"));
  EXPECT_TRUE(test::NextEvent().empty());  // failure events are the commands' business
}

// The server never answers. A stall bound of 2 seconds ends the wait, and the saved bound is put
// back even if the EXPECT fails, since EXPECT does not abort.
TEST_F(HttpUploadTest, StalledServerIsAFailedPostAfterTheStallBound) {
  LoopbackServer server([](const RecordedRequest&) {
    Answer answer;
    answer.stall = true;
    return answer;
  });
  long saved = UploadStallSeconds();
  SetUploadStallSeconds(2);
  EXPECT_EQ(postFormDataWithSingleFile(1, server.Url("/"), Recording(), "file", 0),
            kUploadPostFailed);
  SetUploadStallSeconds(saved);
  EXPECT_TRUE(log_.HasLineStarting("err:"));
}

// A 302 is followed with a GET to Location, sending no body or content type. A 307 is not
// followed, so its "moved" body is final and unconfirmed, giving 0.
TEST_F(HttpUploadTest, FollowsSeeOtherStyleRedirectsWithGetButStopsAt307) {
  LoopbackServer server([](const RecordedRequest& request) {
    Answer answer;
    if (request.target == "/302" || request.target == "/307") {
      answer.status = request.target == "/302" ? 302 : 307;
      answer.headers = {{"Location", "/landed?q=1"}};
      answer.body = "moved";
    } else {
      answer.body = "upload ok";
    }
    return answer;
  });

  EXPECT_EQ(postFormDataWithSingleFile(9, server.Url("/302"), Recording(), "filedata1", 0), 9);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/landed?q=1");
  EXPECT_TRUE(requests[1].body.empty());
  EXPECT_EQ(requests[1].headers.count("content-type"), 0u);

  EXPECT_EQ(postFormDataWithSingleFile(10, server.Url("/307"), Recording(), "filedata1", 0), 0);
  EXPECT_EQ(server.Requests().size(), 3u);  // the 307 answer was final
}

// The first POST plus ten followed redirects make 11 requests. The call then fails with
// kUploadPostFailed and logs a line starting "err:Get ".
TEST_F(HttpUploadTest, EndlessRedirectsFailAfterTen) {
  LoopbackServer server([](const RecordedRequest&) {
    Answer answer;
    answer.status = 302;
    answer.headers = {{"Location", "/again"}};
    return answer;
  });
  EXPECT_EQ(postFormDataWithSingleFile(1, server.Url("/"), Recording(), "file", 0),
            kUploadPostFailed);
  EXPECT_EQ(server.Requests().size(), 11u);
  EXPECT_TRUE(log_.HasLineStarting("err:Get "));
}

}  // namespace
}  // namespace vbx
