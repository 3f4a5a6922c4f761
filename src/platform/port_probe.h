#pragma once
// The listing behind portInUse.

#include <optional>
#include <string>

namespace vbx::platform {

// Runs the system's listener listing for `port` and returns its text in the
// form of `netstat -ano -p tcp` lines (local address, foreign address, state,
// process id). Windows runs cmd /c "netstat -ano -p tcp | findstr ..." keeping
// the lines that hold 0.0.0.0:PORT or 127.0.0.1:PORT (our listeners bind
// loopback by default, and a second copy must still find them);
// POSIX builds such lines for the IPv4 listeners on PORT bound to 0.0.0.0 or
// 127.0.0.1 from /proc/net/tcp, with the owners found through /proc/*/fd
// (process id 0 for an owner that this user may not see). nullopt when the
// listing can't be had.
std::optional<std::string> ListTcpListeners(int port);

}  // namespace vbx::platform
