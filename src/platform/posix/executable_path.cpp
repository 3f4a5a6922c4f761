/*
 * Finds the executable by resolving /proc/self/exe; nullopt when that fails.
 */
#include "platform/executable_path.h"

#include <limits.h>
#include <stdlib.h>

namespace vbx::platform {

char PathSeparator() { return '/'; }

std::optional<std::string> ExecutablePath() {
  char* real = ::realpath("/proc/self/exe", nullptr);
  if (real == nullptr) return std::nullopt;
  // Copied before freeing the buffer that realpath allocated.
  std::string path(real);
  ::free(real);
  return path;
}

}  // namespace vbx::platform
