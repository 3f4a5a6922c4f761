#include "platform/event_callback.h"

#include <atomic>

namespace vbx::platform {
namespace {

std::atomic<EventHandler> event_handler{nullptr};

// The device library calls this on its own threads as a stdcall function of
// eight 32-bit words. Foreign threads may arrive with a stack aligned to 4
// bytes only, so the entry realigns it for code that assumes 16.
__attribute__((stdcall, force_align_arg_pointer)) int32_t DeviceEventEntry(
    uint32_t channel_word, uint32_t user_data, int32_t type, int32_t handle, int32_t result,
    int32_t param, const char* data, const char* data_ex) {
  const EventHandler handler = event_handler.load();
  if (handler == nullptr) return 1;
  return handler(static_cast<int16_t>(channel_word & 0xffff), user_data, type, handle, result,
                 param, data, data_ex);
}

}  // namespace

void* EventCallbackAddress(EventHandler handler) {
  event_handler.store(handler);
  return reinterpret_cast<void*>(&DeviceEventEntry);
}

}  // namespace vbx::platform
