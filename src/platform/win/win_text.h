#pragma once
// Text helpers shared by the Windows platform files: UTF-8 <-> UTF-16 and the
// system's message text for an error code. Included only from platform/win/.

#include <windows.h>

#include <optional>
#include <string>

namespace vbx::platform::win {

// UTF-8 to UTF-16; nullopt when `utf8` is not valid UTF-8.
std::optional<std::wstring> Widen(const std::string& utf8);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string Narrow(const std::wstring& wide);

// FormatMessageW text of `code` in UTF-8, without its trailing line end.
std::string SystemErrorText(DWORD code);

}  // namespace vbx::platform::win
