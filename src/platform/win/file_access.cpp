/*
 * Opens, removes and checks files named by UTF-8 paths: each path is widened to UTF-16 and handed
 * to the wide CRT or Win32 call. Every failure, including a path that is not valid UTF-8, is
 * described in the optional error text as the operation name, the path and a reason.
 */
#include "platform/file_access.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/win/win_text.h"

namespace vbx::platform {

std::FILE* OpenFile(const std::string& utf8_path, const char* mode, std::string* error) {
  const std::optional<std::wstring> path = win::Widen(utf8_path);
  const std::optional<std::wstring> wide_mode = win::Widen(mode);
  if (!path || !wide_mode) {
    if (error != nullptr) *error = "open " + utf8_path + ": invalid UTF-8 in the path";
    return nullptr;
  }
  // _wfopen takes wide arguments, so the mode is widened too; on failure it sets errno, and
  // strerror turns that into the reason text.
  std::FILE* file = _wfopen(path->c_str(), wide_mode->c_str());
  if (file == nullptr && error != nullptr)
    *error = "open " + utf8_path + ": " + std::strerror(errno);
  return file;
}

bool RemoveFile(const std::string& utf8_path, std::string* error) {
  const std::optional<std::wstring> path = win::Widen(utf8_path);
  if (!path) {
    if (error != nullptr) *error = "remove " + utf8_path + ": invalid UTF-8 in the path";
    return false;
  }
  if (DeleteFileW(path->c_str())) return true;
  if (error != nullptr)
    *error = "remove " + utf8_path + ": " + win::SystemErrorText(GetLastError());
  return false;
}

PathState StatPath(const std::string& utf8_path, std::string* error) {
  const std::optional<std::wstring> path = win::Widen(utf8_path);
  if (!path) {
    if (error != nullptr) *error = "stat " + utf8_path + ": invalid UTF-8 in the path";
    return PathState::kError;
  }
  if (GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES) return PathState::kExists;
  const DWORD code = GetLastError();
  // Only a missing file or a missing folder counts as absent; any other failure, such as denied
  // access, is kError with the system's message.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return PathState::kAbsent;
  if (error != nullptr) *error = "stat " + utf8_path + ": " + win::SystemErrorText(code);
  return PathState::kError;
}

}  // namespace vbx::platform
