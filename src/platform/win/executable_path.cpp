/*
 * Gives the Windows path separator and the running program's own file path in UTF-8, read through
 * GetModuleFileNameW into a UTF-16 buffer that doubles until the name fits.
 */
#include "platform/executable_path.h"

#include <windows.h>

#include "platform/win/win_text.h"

namespace vbx::platform {

char PathSeparator() { return '\\'; }

std::optional<std::string> ExecutablePath() {
  // Paths may exceed MAX_PATH; grow until the whole name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    // A length equal to the buffer size means the name was cut short, so only a shorter result is
    // taken as complete.
    if (length < buffer.size()) {
      buffer.resize(length);
      return win::Narrow(buffer);
    }
    // Starting from MAX_PATH (260), the doubling gives up at 33280 wide characters, the first size
    // past 32768.
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vbx::platform
