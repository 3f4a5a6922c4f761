#include "platform/dynamic_library.h"

#include <windows.h>

#include <mutex>

#include "platform/win/win_text.h"

// Calls `entry` with `count` 32-bit words pushed so that words[0] lies at the
// lowest address, then restores the stack pointer from the frame pointer.
// That makes it right for both conventions: a stdcall callee pops its
// arguments, a cdecl callee leaves them. EDX:EAX come back unchanged. No
// compiler construct calls a function through a run-time argument count, so
// this is written in assembly (see call_words_i386.cpp).
extern "C" int32_t vbx_call_words(void* entry, const uint32_t* words, int32_t count);

namespace vbx::platform {

std::string DeviceLibraryFileName() { return "zhtvbxhw.dll"; }

void* LoadLibraryByName(const std::string& file_name, std::string* error) {
  // The standard search starts in the executable's folder; dropping the
  // current directory from it keeps a library that happens to lie there
  // (the autostart's working directory is not ours) from being loaded.
  static std::once_flag no_current_directory;
  std::call_once(no_current_directory, [] { SetDllDirectoryW(L""); });
  const std::optional<std::wstring> wide = win::Widen(file_name);
  if (!wide) {
    if (error != nullptr) *error = "invalid UTF-8 in the library name";
    return nullptr;
  }
  const HMODULE module = LoadLibraryW(wide->c_str());
  if (module == nullptr && error != nullptr) *error = win::SystemErrorText(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* FindEntryPoint(void* library, const char* name, std::string* error) {
  const FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), name);
  if (entry == nullptr && error != nullptr) *error = win::SystemErrorText(GetLastError());
  return reinterpret_cast<void*>(entry);
}

int32_t CallEntryPoint(void* entry, std::span<const Word> words) {
  static_assert(sizeof(Word) == sizeof(uint32_t), "the device library takes 32-bit words");
  uint32_t stack[8] = {};
  const size_t count = words.size() < 8 ? words.size() : 8;
  for (size_t i = 0; i < count; ++i) stack[i] = static_cast<uint32_t>(words[i]);
  return vbx_call_words(entry, stack, static_cast<int32_t>(count));
}

}  // namespace vbx::platform
