/*
 * Tests RedactStoragePassword, which rewrites request text for tracing. When act is exactly
 * "ZHT_Storage", the value of para member "d" becomes "***" in every para, whatever its type,
 * while the rest of the text, spacing included, is kept. Key names match regardless of case and
 * escapes are decoded. Text that cannot be read never shows the password.
 */
#include "protocol/redact.h"

#include <gtest/gtest.h>

namespace vbx {
namespace {

// The act value is compared with case, but key names are not; only "d" directly inside para is
// masked, never "D", a top-level "d" or a deeper "d".
TEST(RedactStoragePasswordTest, MasksOnlyTheStoragePassword) {
  const struct {
    const char* request;
    const char* traced;
  } kCases[] = {
      {R"({"act":"ZHT_Storage","para":{"a":0,"b":2,"d":"hunter2","e":"x"}})",
       R"({"act":"ZHT_Storage","para":{"a":0,"b":2,"d":"***","e":"x"}})"},
      {R"( { "ACT" : "ZHT_Storage" , "Para" : { "d" : 123456 } } )",
       R"( { "ACT" : "ZHT_Storage" , "Para" : { "d" : "***" } } )"},
      {R"({"para":{"d":{"x":["pw"]},"f":1},"act":"ZHT_Storage"})",
       R"({"para":{"d":"***","f":1},"act":"ZHT_Storage"})"},
      {R"({"act":"ZHT\u005fStorage","para":{"\u0064":"p\"w"}})",
       R"({"act":"ZHT\u005fStorage","para":{"\u0064":"***"}})"},
      {R"({"act":"ZHT_Storage","para":{"d":"a"},"para":{"d":"b"}})",
       R"({"act":"ZHT_Storage","para":{"d":"***"},"para":{"d":"***"}})"},
      // Not a storage request, or not the password member: unchanged.
      {R"({"act":"ZHT_DevInfo","para":{"d":"x"}})", R"({"act":"ZHT_DevInfo","para":{"d":"x"}})"},
      {R"({"act":"zht_storage","para":{"d":"x"}})", R"({"act":"zht_storage","para":{"d":"x"}})"},
      {R"({"act":"ZHT_Storage","d":"x","para":{"D":"y","e":{"d":"z"}}})",
       R"({"act":"ZHT_Storage","d":"x","para":{"D":"y","e":{"d":"z"}}})"},
      {R"({"act":"ZHT_Storage","para":{}})", R"({"act":"ZHT_Storage","para":{}})"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RedactStoragePassword(c.request), c.traced) << c.request;
  }
}

// Each text is unreadable or invalid in some way, and the password must still be gone while a mask
// is present.
TEST(RedactStoragePasswordTest, NeverLeaksFromUnreadableText) {
  const char* kRequests[] = {
      R"({"act":"ZHT_Storage","para":{"d":"hunter2"})",
      R"({"act":"ZHT_Storage","para":{"d":"hunter2)",
      R"({"act":"ZHT_Storage","para":{"d":["hunter2",)",
      R"({"act":"ZHT_Storage","tokenid":1.5,"para":{"d":"hunter2"}})",
      R"({"act":"ZHT_Storage","para":{"x":{"d":"hunter2"}},})",
      R"({"act":"ZHT_Storage","para":{"d":hunter2}})",
  };
  for (const char* request : kRequests) {
    const std::string traced = RedactStoragePassword(request);
    EXPECT_EQ(traced.find("hunter2"), std::string::npos) << request;
    EXPECT_NE(traced.find("***"), std::string::npos) << request;
  }
}

}  // namespace
}  // namespace vbx
