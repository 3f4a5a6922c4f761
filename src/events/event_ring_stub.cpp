// Placeholder until the event ring lands; replaced by its real files.
#include "events/event_ring.h"

namespace vbx {
int32_t ProcEventCallback(int16_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                          const char*) {
  return 1;
}
void SetCallback() {}
void MarkDeviceOpened() {}
bool TakeDeviceOpen() { return false; }
std::optional<std::string> FetchNextEvent() { return std::nullopt; }
}  // namespace vbx
