#pragma once
// Where the service's files lie: the executable's directory and the paths
// configured in config.ini.

#include <string>

namespace vbx {

// The directory of the running executable, ending with the platform's
// separator ("C:\svc\" on Windows, "/opt/svc/" on Linux). When the system
// can't tell the executable's path, "./" stands in for it; a path without a
// separator gives "." + separator.
std::string getPrefixPath();

// Turns a configured path value (`buff`, GBK bytes as read from config.ini)
// into the path to open: converted to UTF-8, spaces (only) trimmed, `defaultS`
// when nothing is left, and a leading "./" or ".\" replaced by
// getPrefixPath(). Where the separator is '/', backslashes in a relative path
// are read as separators. Absolute and other relative paths stay as given.
std::string RegularPath(const std::string& buff, const std::string& defaultS);

// True when the path exists (file or directory). False with `error` left
// empty when the system reports that it does not exist; false with `error`
// set to the system's text for any other failure. `error` may be null.
bool PathExists(const std::string& path, std::string* error = nullptr);

}  // namespace vbx
