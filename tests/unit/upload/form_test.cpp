// The pieces of a streamed upload form: query fields, multipart bytes, the
// boundary, the pipe, the success test and the proxy choice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "upload/body_pipe.h"
#include "upload/form_fields.h"
#include "upload/multipart_writer.h"
#include "upload/proxy_environment.h"
#include "upload/upload_transfer.h"

namespace vbx {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// ParseFormFields reads only the text between '?' and '#'. It splits on '&', turns '+' into a
// blank and decodes percent escapes. It drops pairs with a bad escape or a ';', splits at the
// first '=' only, and gives a key with no '=' an entry shown as []. FormFieldsLine lists keys in
// byte order, so Z comes before _, which comes before a.
TEST(FormFieldsTest, ReadsQueryByFormRules) {
  struct Case {
    const char* url;
    const char* line;
  };
  const Case cases[] = {
      {"http://h/p?a=1&a=2&b&c%zz=3&d;e=4", "map[a:[1 2] b:[]]"},
      {"http://h/p", "map[]"},
      {"http://h/p?", "map[]"},
      {"http://h/p?x=1#frag&y=2", "map[x:[1]]"},
      {"http://h/p#f?x=1", "map[]"},
      {"http://h/p?k+1=a+b&%41=%2f%3D&&e=", "map[A:[/=] e:[] k 1:[a b]]"},
      {"http://h/p?v=%4&w=%&ok=1", "map[ok:[1]]"},
      {"http://h/p?a=b=c", "map[a:[b=c]]"},
      {"http://h/p?Z=1&a=2&_=3", "map[Z:[1] _:[3] a:[2]]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormFieldsLine(ParseFormFields(c.url)), c.line) << c.url;
  }
}

// The values of a repeated key keep their order in the address, as "2" then "1".
TEST(FormFieldsTest, KeepsEveryValueInAddressOrder) {
  EXPECT_THAT(ParseFormFields("http://h/?a=2&b=x&a=1"),
              ElementsAre(Pair("a", ElementsAre("2", "1")), Pair("b", ElementsAre("x"))));
}

// The sink receives every byte run the writer emits. In names and filenames a quote gets a
// backslash, and in the filename each backslash is doubled. Every part after the first begins with
// "\r\n--" plus the boundary.
TEST(MultipartWriterTest, WritesExactBytesWithEscapedNames) {
  std::string out;
  MultipartWriter writer("B0", [&out](std::string_view bytes, std::string*) {
    out.append(bytes);
    return true;
  });
  std::string error;
  ASSERT_TRUE(writer.CreateFormField("k\"1", &error));
  ASSERT_TRUE(writer.Write("v", &error));
  ASSERT_TRUE(writer.CreateFormFile("file", R"(C:\rec\a"b.wav)", &error));
  ASSERT_TRUE(writer.Write("RIFF", &error));
  ASSERT_TRUE(writer.Close(&error));
  EXPECT_EQ(out,
            "--B0\r\n"
            "Content-Disposition: form-data; name=\"k\\\"1\"\r\n"
            "\r\n"
            "v"
            "\r\n--B0\r\n"
            "Content-Disposition: form-data; name=\"file\"; "
            "filename=\"C:\\\\rec\\\\a\\\"b.wav\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n"
            "RIFF"
            "\r\n--B0--\r\n");
}

// Closing with no parts still emits the closing delimiter, including its leading CRLF.
TEST(MultipartWriterTest, ClosingAloneStillWritesTheClosingDelimiter) {
  std::string out;
  MultipartWriter writer("B", [&out](std::string_view bytes, std::string*) {
    out.append(bytes);
    return true;
  });
  std::string error;
  ASSERT_TRUE(writer.Close(&error));
  EXPECT_EQ(out, "\r\n--B--\r\n");
}

// Sixty lowercase hex digits, and two calls give different boundaries.
TEST(MultipartWriterTest, BoundaryIsSixtyLowerHexDigitsAndNewEachTime) {
  std::string first, second;
  ASSERT_TRUE(NewBoundary(&first));
  ASSERT_TRUE(NewBoundary(&second));
  EXPECT_THAT(first, ::testing::MatchesRegex("[0-9a-f]{60}"));
  EXPECT_NE(first, second);
  EXPECT_EQ(FormContentType("ab"), "multipart/form-data; boundary=ab");
}

// Write blocks until the reader has taken every byte: the first Read of 4 gets "abcd", so "ef" is
// still pending.
TEST(BodyPipeTest, WriteReturnsOnlyOnceTheReaderTookEveryByte) {
  BodyPipe pipe;
  std::atomic<bool> write_returned{false};
  std::thread writer([&] {
    std::string error;
    EXPECT_TRUE(pipe.Write("abcdef", &error));
    write_returned = true;
    pipe.CloseWriter();
  });
  std::string got;
  char piece[4];
  got.append(piece, pipe.Read(piece, 4));
  // Two bytes are still offered, so the writer must still be waiting.
  EXPECT_FALSE(write_returned);
  got.append(piece, pipe.Read(piece, 4));
  EXPECT_EQ(pipe.Read(piece, 4), 0u);  // end of data after CloseWriter
  writer.join();
  EXPECT_EQ(got, "abcdef");
  EXPECT_TRUE(write_returned);
}

// CloseReader fails the blocked Write with an error message, and any Write after it fails as well.
TEST(BodyPipeTest, ClosingTheReaderFailsPendingAndLaterWrites) {
  BodyPipe pipe;
  std::thread writer([&] {
    std::string error;
    EXPECT_FALSE(pipe.Write("never read", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(pipe.Write("x", &error));
  });
  char piece[2];
  ASSERT_EQ(pipe.Read(piece, 2), 2u);  // the write is now in progress
  pipe.CloseReader();
  writer.join();
}

// A body is confirmed if it contains "upload ok" in any letter case or "result:1" in any letter
// case; "result:10" also contains it. The JSON quotes in {"result":1} and a doubled blank both
// break the match. An empty body counts only when zdname is "file".
TEST(UploadConfirmationTest, FindsMarkersCaseBlind) {
  struct Case {
    const char* body;
    const char* zdname;
    bool confirmed;
  };
  const Case cases[] = {
      {"UPLOAD OK", "filedata1", true},
      {"xx Upload Ok yy", "filedata1", true},
      {"result:10", "filedata1", true},
      {"RESULT:1", "file", true},
      {R"({"result":1})", "filedata1", false},
      {"upload  ok", "filedata1", false},
      {"", "filedata1", false},
      {"", "file", true},
      {"failed", "file", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUploadConfirmed(c.body, c.zdname), c.confirmed) << c.body << " " << c.zdname;
  }
}

// A host such as localhost, any 127.x address, or ::1 with or without brackets gets no proxy. An
// empty environment gives no proxy for any host.
TEST(ProxyChoiceTest, UsesSchemeProxyButNeverForTheLocalMachine) {
  ProxyEnvironment env{"http://proxy:8080", "http://tls-proxy:8443", ""};
  EXPECT_EQ(ProxyFor(env, "http", "example.com"), "http://proxy:8080");
  EXPECT_EQ(ProxyFor(env, "https", "example.com"), "http://tls-proxy:8443");
  for (const char* local : {"localhost", "127.0.0.1", "127.1.2.3", "[::1]", "::1"}) {
    EXPECT_EQ(ProxyFor(env, "http", local), "") << local;
  }
  EXPECT_EQ(ProxyFor(ProxyEnvironment{}, "http", "example.com"), "");
}

}  // namespace
}  // namespace vbx
