#pragma once
// Files by full UTF-8 path (converted to the system's Unicode form on Windows).

#include <cstdio>
#include <string>

namespace vbx::platform {

// fopen by UTF-8 path; nullptr with `error` set (the system's text) on failure.
std::FILE* OpenFile(const std::string& utf8_path, const char* mode, std::string* error);

// Deletes a file; false with `error` set on failure.
bool RemoveFile(const std::string& utf8_path, std::string* error);

enum class PathState { kExists, kAbsent, kError };

// Asks the file system for the path's attributes: kExists (file or directory),
// kAbsent for "does not exist", kError with `error` set for any other failure.
PathState StatPath(const std::string& utf8_path, std::string* error);

}  // namespace vbx::platform
