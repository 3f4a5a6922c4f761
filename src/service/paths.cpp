/*
 * Finds the executable's directory and turns configured path values into paths to open, plus an
 * existence check over the platform's stat. RegularPath builds on getPrefixPath for a leading
 * dot-slash.
 */
#include "service/paths.h"

#include <algorithm>

#include "platform/executable_path.h"
#include "platform/file_access.h"
#include "protocol/gbk.h"

namespace vbx {

std::string getPrefixPath() {
  const char separator = platform::PathSeparator();
  const std::string path = platform::ExecutablePath().value_or("./");
  const size_t last = path.rfind(separator);
  // With no separator in the path, for example "svc.exe", the result is "." plus the separator.
  if (last == std::string::npos) return std::string(".") + separator;
  return path.substr(0, last + 1);
}

std::string RegularPath(const std::string& buff, const std::string& defaultS) {
  std::string path = GB2312toUTF8(buff);
  const size_t first = path.find_first_not_of(' ');
  // Only spaces are trimmed: "  a.crt  " gives first 2 and "a.crt", and a value of only spaces
  // becomes empty.
  path = first == std::string::npos ? std::string()
                                    : path.substr(first, path.find_last_not_of(' ') - first + 1);
  if (path.empty()) path = defaultS;

  // Configuration files written for Windows name folders with backslashes;
  // where the separator is '/', a relative path means the same folders.
  if (platform::PathSeparator() == '/' && !path.starts_with('/')) {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  // This runs after the backslash swap, so on '/' platforms ".\x" already reads "./x" here; its
  // two leading characters give way to the prefix.
  if (path.size() >= 2 && (path.starts_with("./") || path.starts_with(".\\"))) {
    return getPrefixPath() + path.substr(2);
  }
  return path;
}

bool PathExists(const std::string& path, std::string* error) {
  std::string failure;
  const platform::PathState state = platform::StatPath(path, &failure);
  if (error != nullptr) *error = state == platform::PathState::kError ? failure : std::string();
  return state == platform::PathState::kExists;
}

}  // namespace vbx
