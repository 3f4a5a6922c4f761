/*
 * Runs the start-up initialisers in order: alerts, device binding, then the start trace line.
 */
#include "device/kel_sdk_lib.h"
#include "platform/alert.h"
#include "service/startup.h"
#include "service/trace.h"

namespace vbx {

void RunPackageInitialisers() {
  platform::InitAlertLibrary();
  InitDeviceBinding();
  TraceRaw("Starting Up\n");
}

}  // namespace vbx
