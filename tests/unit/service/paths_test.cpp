/*
 * Checks three path helpers. getPrefixPath is the running executable's directory with a trailing
 * separator. RegularPath resolves configured file paths against that prefix. PathExists keeps
 * apart "absent" and "could not check" through its error output.
 */
#include "service/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/executable_path.h"

namespace vbx {
namespace {

// The part of the executable path after the prefix holds no separator, so the prefix is exactly
// the executable's own directory.
TEST(GetPrefixPathTest, IsExecutableDirectoryWithSeparator) {
  const std::string prefix = getPrefixPath();
  const std::string exe = platform::ExecutablePath().value();
  ASSERT_FALSE(prefix.empty());
  EXPECT_EQ(prefix.back(), platform::PathSeparator());
  EXPECT_TRUE(exe.starts_with(prefix)) << exe << " vs " << prefix;
  EXPECT_EQ(exe.substr(prefix.size()).find(platform::PathSeparator()), std::string::npos);
}

// In RegularPath, a buff of only spaces falls back to defaultS. A leading "./" or ".\\" is
// replaced by the prefix, and other relative paths only get backslashes turned into slashes.
// Absolute paths, ".", and "..\\" paths are not joined to the prefix.
TEST(RegularPathTest, Cases) {
  const std::string prefix = getPrefixPath();
  const struct {
    const char* buff;
    const char* defaultS;
    std::string expected;
  } cases[] = {
      {"", ".\\证书\\LocalServer.crt", prefix + "证书/LocalServer.crt"},
      {"   ", "./d.crt", prefix + "d.crt"},
      {".\\my\\a.crt", "x", prefix + "my/a.crt"},
      {"./my/a.crt", "x", prefix + "my/a.crt"},
      {"  ./a.crt  ", "x", prefix + "a.crt"},
      {"\t./a.crt", "x", "\t./a.crt"},  // only spaces are trimmed
      {"certs\\a.crt", "x", "certs/a.crt"},
      {"certs/a.crt", "x", "certs/a.crt"},
      {"/etc/ssl/a\\b.crt", "x", "/etc/ssl/a\\b.crt"},  // absolute paths stay as given
      {".", "x", "."},
      {"..\\a.crt", "x", "../a.crt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegularPath(c.buff, c.defaultS), c.expected) << '"' << c.buff << '"';
  }
}

// Both a found and a missing path clear the error text. Only a check that itself fails leaves a
// message.
TEST(PathExistsTest, FilesDirectoriesAndErrors) {
  const std::filesystem::path dir = testing::TempDir();
  // The error starts non-empty, to show that PathExists overwrites it rather than leaving it
  // untouched.
  std::string error = "stale";
  EXPECT_TRUE(PathExists(dir.string(), &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(PathExists((dir / "no-such-file-here").string(), &error));
  EXPECT_EQ(error, "");
  // A path through a regular file is neither present nor simply absent.
  const std::string exe = platform::ExecutablePath().value();
  EXPECT_FALSE(PathExists(exe + "/below", &error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace vbx
