// Kept apart from the ring: registration needs the device binding and the
// platform's callback entry, which the ring itself does not.
#include "device/kel_sdk_lib.h"
#include "events/event_ring.h"
#include "platform/event_callback.h"

namespace vbx {

void SetCallback() {
  constexpr int32_t kEventTypeCallback = 32;
  void* const pFun = platform::EventCallbackAddress(&ProcEventCallback);
  for (const int16_t channel : {0, 1, 2}) {
    ZHT_Event(channel, kEventTypeCallback, 0, pFun, nullptr, 0);  // results ignored
  }
}

}  // namespace vbx
