/*
 * Registration hands the device library one fixed C function; EventCallbackAddress stores the
 * handler atomically, and each event is forwarded to it with the channel cut to 16 bits.
 */
#include "platform/event_callback.h"

#include <atomic>

namespace vbx::platform {
namespace {

std::atomic<EventHandler> event_handler{nullptr};

// The simulator's callback signature: eight 32-bit words, texts as pointers.
int32_t ForwardDeviceEvent(uint32_t channel_word, uint32_t user_data, int32_t type, int32_t handle,
                           int32_t result, int32_t param, const char* data, const char* data_ex) {
  EventHandler handler = event_handler.load();
  // Before any handler is stored, events are dropped with result 1.
  if (handler == nullptr) return 1;
  return handler(static_cast<int16_t>(channel_word & 0xffff), user_data, type, handle, result,
                 param, data, data_ex);
}

}  // namespace

void* EventCallbackAddress(EventHandler handler) {
  event_handler.store(handler);
  return reinterpret_cast<void*>(&ForwardDeviceEvent);
}

}  // namespace vbx::platform
