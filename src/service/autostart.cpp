/*
 * Registers the service to start automatically, through the platform layer.
 */
#include "platform/autostart.h"

#include "service/startup.h"

namespace vbx {

void SetAutoRun() { platform::RegisterAutostart(); }

}  // namespace vbx
