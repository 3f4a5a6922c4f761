#pragma once
// The port probe that a listener runs before it binds.

#include <string_view>

namespace vbx {

// The process id listening on `portNumber` on 0.0.0.0 or 127.0.0.1 as the
// system's listener listing shows it, or -1 when none is found or the
// listing can't be had. Callers treat a result greater than 0 as "in use".
int portInUse(int portNumber);

// The parsing half of portInUse, over `netstat -ano -p tcp` text: keeps the
// lines whose local address is "0.0.0.0:" or "127.0.0.1:" followed by exactly
// the port's digits and a white-space character, and returns the first run of
// digits standing between two white-space characters in them (the process
// id), or -1 when there is none or it doesn't fit an int.
int FindListenerPid(std::string_view listing, int portNumber);

}  // namespace vbx
