// Placeholder until the device binding lands; replaced by its real files.
#include "device/kel_sdk_lib.h"
#include "device/play_address.h"

namespace vbx {
void InitDeviceBinding() {}
int32_t ZHT_Event(int16_t, int32_t, int32_t, void*, void*, int32_t) { return -1; }
std::string DNS(const std::string& url) { return url; }
std::string MulURLDNS(const std::string& urls) { return urls; }
}  // namespace vbx
