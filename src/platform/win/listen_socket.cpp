/*
 * Tells callers that listening sockets on Windows are opened without address reuse.
 */
#include "platform/listen_socket.h"

namespace vbx::platform {
bool ReuseAddressForListeners() { return false; }
}  // namespace vbx::platform
