#pragma once
// The listing behind portInUse.

#include <optional>
#include <string>

namespace vbx::platform {

// Runs the system's listener listing for `port` and returns its text in the
// form of `netstat -ano -p tcp` lines (local address, foreign address, state,
// process id). Windows runs cmd /c "netstat -ano -p tcp | findstr 0.0.0.0:%d";
// POSIX builds equivalent lines from /proc/net/tcp and the owners of the
// listening sockets. nullopt when the listing can't be had.
std::optional<std::string> ListTcpListeners(int port);

}  // namespace vbx::platform
