#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

namespace vbx::platform {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed or broken output is not an error of the service
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WriteStdout(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }
void WriteStderr(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace vbx::platform
