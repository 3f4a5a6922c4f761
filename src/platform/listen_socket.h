#pragma once
// Listening-socket options that differ between systems.

namespace vbx::platform {

// Whether listeners set SO_REUSEADDR. POSIX: yes, so a restarted service can
// bind while old connections linger in TIME_WAIT. Windows: no, there it
// would let a second process bind a port that is already being listened on.
bool ReuseAddressForListeners();

}  // namespace vbx::platform
