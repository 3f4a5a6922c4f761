#include "platform/console.h"

#include <windows.h>

namespace vbx::platform {
namespace {

// A GUI-subsystem program has these handles only when whoever started it
// redirected them; without them the text goes nowhere.
void WriteAll(DWORD which, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() > 0x10000000 ? 0x10000000 : bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace

void WriteStdout(std::string_view bytes) { WriteAll(STD_OUTPUT_HANDLE, bytes); }
void WriteStderr(std::string_view bytes) { WriteAll(STD_ERROR_HANDLE, bytes); }

}  // namespace vbx::platform
