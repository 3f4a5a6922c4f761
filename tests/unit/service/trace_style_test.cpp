/*
 * Tests the text builders. PrintStyle joins its arguments and puts a blank only between two
 * adjacent non-text arguments, rendering objects through their ToText. LineStyle puts a blank
 * between every pair of arguments and adds a line feed. LogTimePrefix has the shape "YYYY/MM/DD
 * hh:mm:ss ".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "service/settings.h"
#include "service/trace.h"

namespace vbx {
namespace {

// Exposes ToText, which PrintStyle uses to render it; it counts as a non-text argument.
struct FakeError {
  std::string ToText() const { return "bind: address already in use"; }
};

TEST(CompositionTest, PrintStyleBlanksOnlyBetweenNonTexts) {
  EXPECT_EQ(PrintStyle("开始http服务在端口", 3001, "......\r\n"),
            "开始http服务在端口3001......\r\n");
  EXPECT_EQ(PrintStyle("a", "b", std::string("c")), "abc");
  // Blanks fall only between 1 and 2 and between 3 and -4, because "x" is text on both of its
  // sides.
  EXPECT_EQ(PrintStyle(1, 2, "x", 3, int64_t{-4}), "1 2x3 -4");
  EXPECT_EQ(PrintStyle("ListenAndServe:", FakeError()),
            "ListenAndServe:bind: address already in use");
  EXPECT_EQ(PrintStyle(FakeError(), 7), "bind: address already in use 7");
  // The empty string is text, so neither boolean gets a blank next to it.
  EXPECT_EQ(PrintStyle(true, "", false), "truefalse");
}

TEST(CompositionTest, LineStyleBlanksBetweenAllAndLineFeed) {
  EXPECT_EQ(LineStyle("a", 1, "b", 2, 3), "a 1 b 2 3\n");
  EXPECT_EQ(LineStyle("only"), "only\n");
  // Two empty strings still get the separating blank.
  EXPECT_EQ(LineStyle("", ""), " \n");
}

TEST(CompositionTest, LogTimePrefixFormat) {
  const std::string prefix = LogTimePrefix();
  const std::string shape = "9999/99/99 99:99:99 ";
  ASSERT_EQ(prefix.size(), shape.size()) << prefix;
  // Each '9' in the shape needs a digit; every other character must match exactly.
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9') {
      EXPECT_TRUE(prefix[i] >= '0' && prefix[i] <= '9') << prefix;
    } else {
      EXPECT_EQ(prefix[i], shape[i]) << prefix;
    }
  }
}

}  // namespace
}  // namespace vbx
