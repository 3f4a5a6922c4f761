/*
 * POSIX listeners always set SO_REUSEADDR.
 */
#include "platform/listen_socket.h"

namespace vbx::platform {
bool ReuseAddressForListeners() { return true; }
}  // namespace vbx::platform
