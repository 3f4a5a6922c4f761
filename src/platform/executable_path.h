#pragma once
// Where the running executable lies.

#include <optional>
#include <string>

namespace vbx::platform {

// The separator that ends getPrefixPath(): '\\' on Windows, '/' elsewhere.
char PathSeparator();

// The full path of the running executable as UTF-8 (on Linux the real file
// behind /proc/self/exe), or nullopt when the system can't tell.
std::optional<std::string> ExecutablePath();

}  // namespace vbx::platform
