#include "platform/alert.h"

#include <windows.h>

#include <atomic>

#include "platform/win/proc_address.h"
#include "platform/win/win_text.h"

namespace vbx::platform {
namespace {

using MessageBoxWFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// Set once by the first package initialiser, before any other thread runs;
// the library stays loaded for the life of the process.
std::atomic<MessageBoxWFunction> message_box{nullptr};

}  // namespace

void InitAlertLibrary() {
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return;
  message_box.store(win::ProcAddress<MessageBoxWFunction>(user32, "MessageBoxW"));
}

AlertOutcome ShowMessageBox(std::string_view caption, std::string_view text, uint32_t style) {
  AlertOutcome outcome;
  const MessageBoxWFunction show = message_box.load();
  if (show == nullptr) {
    outcome.failed = true;
    outcome.error = "MessageBoxW of user32.dll is not available";
    return outcome;
  }
  // Text that isn't valid UTF-8 is shown empty rather than not at all.
  const std::wstring wide_caption = win::Widen(std::string(caption)).value_or(std::wstring());
  const std::wstring wide_text = win::Widen(std::string(text)).value_or(std::wstring());
  SetLastError(0);
  const int result = show(nullptr, wide_text.c_str(), wide_caption.c_str(), style);
  const DWORD error = GetLastError();
  if (error != 0) {
    outcome.failed = true;
    outcome.error = win::SystemErrorText(error);
    return outcome;
  }
  outcome.result = result;
  return outcome;
}

}  // namespace vbx::platform
