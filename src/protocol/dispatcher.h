#pragma once

#include <string>
#include <string_view>

namespace vbx {

// Turns one request text (UTF-8 JSON envelope) into one reply text and writes
// the dispatcher's trace lines. Thread-safe; keeps nothing between requests.
// May block for as long as the device library or an upload takes, so callers
// run it off the network threads. Throws DeviceLibraryError (device/) when the
// library or an entry point can't be found; every other outcome is a reply.
std::string DealRequest(std::string_view req);

}  // namespace vbx
