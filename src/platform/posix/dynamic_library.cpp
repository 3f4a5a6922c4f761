#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/executable_path.h"

namespace vbx::platform {
namespace {

std::string LastDlError() {
  const char* text = ::dlerror();
  return text ? text : "unknown error";
}

}  // namespace

std::string DeviceLibraryFileName() { return "libzhtvbxhw.so"; }

void* LoadLibraryByName(const std::string& file_name, std::string* error) {
  // A library beside the executable wins over the system's search, as the
  // Windows loader does for a bare name.
  if (auto exe = ExecutablePath()) {
    const std::string beside = exe->substr(0, exe->rfind('/') + 1) + file_name;
    if (::access(beside.c_str(), F_OK) == 0) {
      void* handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) *error = LastDlError();
      return handle;
    }
  }
  void* handle = ::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) *error = LastDlError();
  return handle;
}

void* FindEntryPoint(void* library, const char* name, std::string* error) {
  ::dlerror();
  void* entry = ::dlsym(library, name);
  if (entry == nullptr) *error = LastDlError();
  return entry;
}

int32_t CallEntryPoint(void* entry, std::span<const Word> words) {
  // The simulator's entry points take 32-bit numbers and native pointers;
  // passing every word at full register width reaches both correctly under
  // the platform's C calling convention (numbers are read from the low 32 bits).
  using W = Word;
  const W* w = words.data();
  switch (words.size()) {
    case 0:
      return reinterpret_cast<int32_t (*)()>(entry)();
    case 1:
      return reinterpret_cast<int32_t (*)(W)>(entry)(w[0]);
    case 2:
      return reinterpret_cast<int32_t (*)(W, W)>(entry)(w[0], w[1]);
    case 3:
      return reinterpret_cast<int32_t (*)(W, W, W)>(entry)(w[0], w[1], w[2]);
    case 4:
      return reinterpret_cast<int32_t (*)(W, W, W, W)>(entry)(w[0], w[1], w[2], w[3]);
    case 5:
      return reinterpret_cast<int32_t (*)(W, W, W, W, W)>(entry)(w[0], w[1], w[2], w[3], w[4]);
    case 6:
      return reinterpret_cast<int32_t (*)(W, W, W, W, W, W)>(entry)(w[0], w[1], w[2], w[3], w[4],
                                                                    w[5]);
    case 7:
      return reinterpret_cast<int32_t (*)(W, W, W, W, W, W, W)>(entry)(w[0], w[1], w[2], w[3], w[4],
                                                                       w[5], w[6]);
    default:
      return reinterpret_cast<int32_t (*)(W, W, W, W, W, W, W, W)>(entry)(w[0], w[1], w[2], w[3],
                                                                          w[4], w[5], w[6], w[7]);
  }
}

}  // namespace vbx::platform
