/*
 * Tests that AutostartDesktopEntry builds a desktop-entry text with the expected header, type and
 * name. It also checks how the Exec value quotes the path: quote, dollar and backquote get a
 * doubled backslash, a backslash becomes four, percent is doubled, tab and line feed become escape
 * sequences, and bytes 0x01 or 0x7f give no entry at all.
 */
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace vbx::platform {
namespace {

std::string ExecLine(const std::string& executable) {
  const std::optional<std::string> entry = AutostartDesktopEntry(executable);
  if (!entry) return "<none>";
  const size_t at = entry->find("\nExec=");
  return entry->substr(at + 6, entry->find('\n', at + 1) - at - 6);
}

TEST(AutostartDesktopEntryTest, Shape) {
  // value() throws when no entry is made, which fails the test.
  const std::string entry = AutostartDesktopEntry("/opt/vbx/vbx460-server").value();
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nName=vbx460 Server\n"), std::string::npos);
  EXPECT_EQ(entry.back(), '\n');
}

TEST(AutostartDesktopEntryTest, ExecQuoting) {
  const struct {
    const char* executable;
    const char* exec;
  } cases[] = {
      {"/opt/vbx/vbx460-server", R"("/opt/vbx/vbx460-server")"},
      {"/home/li lei/vbx/server", R"("/home/li lei/vbx/server")"},
      {"/opt/证书/server", R"("/opt/证书/server")"},
      {"/opt/a\"b", R"("/opt/a\\"b")"},
      {"/opt/a$HOME", R"("/opt/a\\$HOME")"},
      {"/opt/a`id`", R"("/opt/a\\`id\\`")"},
      {"/opt/a\\b", R"("/opt/a\\\\b")"},
      {"/opt/100%/s", R"("/opt/100%%/s")"},
      {"/opt/a;b&c|d'e", R"("/opt/a;b&c|d'e")"},
      {"/opt/a\tb\nc", R"("/opt/a\tb\nc")"},
      {"/opt/a\x01", "<none>"},
      {"/opt/a\x7f", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExecLine(c.executable), c.exec) << c.executable;
  }
}

}  // namespace
}  // namespace vbx::platform
