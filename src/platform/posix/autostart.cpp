#include "platform/autostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/desktop_entry.h"
#include "platform/executable_path.h"

namespace vbx::platform {
namespace {

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is invalid
// by the XDG rules), else the home directory's .config.
std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
  const passwd* user = ::getpwuid(::getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0') {
    return std::string(user->pw_dir) + "/.config";
  }
  return {};
}

}  // namespace

void RegisterAutostart() {
  const std::optional<std::string> executable = ExecutablePath();
  if (!executable) return;
  const std::optional<std::string> entry = AutostartDesktopEntry(*executable);
  const std::string config_home = ConfigHome();
  if (!entry || config_home.empty()) return;

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(config_home) / "autostart";
  std::filesystem::create_directories(folder, ec);
  if (ec) return;
  // Written beside and renamed over the old entry, so a desktop session that
  // reads it meanwhile never sees half an entry.
  const std::filesystem::path target = folder / kAutostartEntryName;
  std::filesystem::path temporary = target;
  temporary += ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(entry->data(), 1, entry->size(), file) == entry->size();
  if (std::fclose(file) != 0 || !written) {
    std::filesystem::remove(temporary, ec);
    return;
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) std::filesystem::remove(temporary, ec);
}

}  // namespace vbx::platform
