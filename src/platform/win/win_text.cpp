/*
 * Converts between UTF-8 and UTF-16 with the Win32 code-page functions, each called twice: once to
 * measure the result, then once to fill a string of exactly that length. It also turns a system
 * error code into UTF-8 message text.
 */
#include "platform/win/win_text.h"

namespace vbx::platform::win {

std::optional<std::wstring> Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
  // MB_ERR_INVALID_CHARS makes a malformed byte sequence fail with 0, which becomes nullopt
  // instead of replacement characters.
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  // A failed measurement yields an empty string rather than an error.
  if (length <= 0) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is released with
  // LocalFree whether or not any text came back.
  if (length > 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  // Unknown codes, or text made only of line ends and spaces, fall back to the number form, e.g.
  // "Winapi error #1234".
  if (text.empty()) return "Winapi error #" + std::to_string(code);
  return Narrow(text);
}

}  // namespace vbx::platform::win
