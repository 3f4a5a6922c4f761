#pragma once
// Typed look-up of an exported function. Included only from platform/win/.

#include <windows.h>

namespace vbx::platform::win {

// GetProcAddress as a pointer of the export's own type; nullptr when absent.
template <typename Function>
Function ProcAddress(HMODULE module, const char* name) {
  // Through void*: FARPROC and the real signature are unrelated function types.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace vbx::platform::win
