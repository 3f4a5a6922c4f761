#include "platform/autostart.h"

#include <windows.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/win/proc_address.h"
#include "platform/win/win_text.h"

namespace vbx::platform {
namespace {

using RegOpenKeyExWFunction = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using RegSetValueExWFunction = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
using RegCloseKeyFunction = LONG(WINAPI*)(HKEY);

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"vbx460 Server";
constexpr REGSAM kAllAccess = 0xF003F;

// The command line that the logon starts. A path with a blank is quoted:
// unquoted, "C:\Program Files\x\server.exe" would first be tried as
// "C:\Program.exe", which anybody who may write to C:\ could place.
std::wstring RunCommand() {
  const std::wstring path = win::Widen(ExecutablePath().value_or("./")).value_or(std::wstring());
  if (path.find(L' ') == std::wstring::npos) return path;
  return L"\"" + path + L"\"";
}

}  // namespace

void RegisterAutostart() {
  const HMODULE advapi32 = LoadLibraryW(L"advapi32.dll");
  if (advapi32 == nullptr) return;
  const auto open_key = win::ProcAddress<RegOpenKeyExWFunction>(advapi32, "RegOpenKeyExW");
  const auto set_value = win::ProcAddress<RegSetValueExWFunction>(advapi32, "RegSetValueExW");
  const auto close_key = win::ProcAddress<RegCloseKeyFunction>(advapi32, "RegCloseKey");
  HKEY key = nullptr;
  if (open_key != nullptr && set_value != nullptr && close_key != nullptr &&
      open_key(HKEY_CURRENT_USER, kRunKey, 0, kAllAccess, &key) == ERROR_SUCCESS) {
    const std::wstring data = RunCommand();
    if (!data.empty()) {
      // REG_SZ carries its terminating NUL: two bytes per code unit, NUL included.
      const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
      set_value(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    }
    close_key(key);
  }
  FreeLibrary(advapi32);
}

}  // namespace vbx::platform
