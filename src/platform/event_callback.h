#pragma once
// The entry address that the device library calls for events.

#include <cstdint>

namespace vbx::platform {

// The service's event handler (ProcEventCallback) in portable form.
using EventHandler = int32_t (*)(int16_t channel, uint32_t user_data, int32_t type,
                                 int32_t handle, int32_t result, int32_t param,
                                 const char* data, const char* data_ex);

// Returns the address to register with ZHT_Event: on Windows a stdcall function
// of eight 32-bit words (channel from the low 16 bits of the first) that
// forwards to `handler`; on POSIX a C function with the simulator's callback
// signature. The same address every time; nothing is allocated per call.
void* EventCallbackAddress(EventHandler handler);

}  // namespace vbx::platform
