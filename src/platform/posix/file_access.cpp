/*
 * Wraps fopen, remove and stat on POSIX, where UTF-8 paths pass to the system unchanged. On
 * failure, a non-null error gets the operation, the path and strerror(errno); a null error pointer
 * is simply skipped.
 */
#include "platform/file_access.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vbx::platform {

std::FILE* OpenFile(const std::string& utf8_path, const char* mode, std::string* error) {
  std::FILE* file = std::fopen(utf8_path.c_str(), mode);
  if (file == nullptr && error != nullptr) *error = "open " + utf8_path + ": " + std::strerror(errno);
  return file;
}

bool RemoveFile(const std::string& utf8_path, std::string* error) {
  if (std::remove(utf8_path.c_str()) == 0) return true;
  if (error != nullptr) *error = "remove " + utf8_path + ": " + std::strerror(errno);
  return false;
}

PathState StatPath(const std::string& utf8_path, std::string* error) {
  struct stat info;
  if (::stat(utf8_path.c_str(), &info) == 0) return PathState::kExists;
  // Only a missing path is kAbsent; other errors, such as a denied permission, give kError.
  if (errno == ENOENT) return PathState::kAbsent;
  if (error != nullptr) *error = "stat " + utf8_path + ": " + std::strerror(errno);
  return PathState::kError;
}

}  // namespace vbx::platform
