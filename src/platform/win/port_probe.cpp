#include "platform/port_probe.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace vbx::platform {
namespace {

// Pipe handles are created inheritable; creating the pipes and the child under
// one lock keeps a concurrent probe's child from inheriting (and holding
// open) the other probe's pipe.
std::mutex spawn_lock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The interpreter from the system folder by full path, so that no cmd.exe in
// the executable's folder or the current directory is run instead.
std::wstring CommandInterpreter() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"cmd.exe";
  return std::wstring(folder, length) + L"\\cmd.exe";
}

}  // namespace

std::optional<std::string> ListTcpListeners(int port) {
  // Lines for 0.0.0.0:PORT and 127.0.0.1:PORT; the caller keeps only the
  // exact-port address columns.
  const std::wstring digits = std::to_wstring(port);
  std::wstring command_line = L"cmd /c \"netstat -ano -p tcp | findstr /C:0.0.0.0:" + digits +
                              L" /C:127.0.0.1:" + digits + L"\"";
  const std::wstring interpreter = CommandInterpreter();

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end, null_input, null_error;
  PROCESS_INFORMATION process{};
  {
    std::lock_guard<std::mutex> lock(spawn_lock);
    if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return std::nullopt;
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    *null_input.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr);
    *null_error.out() = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr);
    if (!null_input.valid() || !null_error.valid()) return std::nullopt;

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input.get();
    startup.hStdOutput = write_end.get();
    startup.hStdError = null_error.get();
    if (!CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
      return std::nullopt;
    }
    // Only the child holds the writing end now, so the read below ends when it does.
    write_end.Close();
    null_input.Close();
    null_error.Close();
  }
  Handle child(process.hProcess);
  Handle thread(process.hThread);

  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  WaitForSingleObject(child.get(), INFINITE);
  return output;
}

}  // namespace vbx::platform
