#pragma once
// The XDG autostart entry that starts the service at logon on desktops that
// follow the freedesktop.org Desktop Entry rules.

#include <optional>
#include <string>

namespace vbx::platform {

// File name of the entry inside $XDG_CONFIG_HOME/autostart.
inline constexpr const char* kAutostartEntryName = "vbx460-server.desktop";

// The whole entry for `executable` (a full path): its Exec line runs that
// path as one quoted argument, escaped so that blanks, quotes, '$', '`',
// '\\' and '%' in it reach the program unchanged. nullopt when the path holds
// a control character that an entry can't carry (other than tab, line feed
// and carriage return, which are escaped).
std::optional<std::string> AutostartDesktopEntry(const std::string& executable);

}  // namespace vbx::platform
