#pragma once
// The storage password (para member "d" of a "ZHT_Storage" request) never
// reaches a trace or log line.

#include <string>
#include <string_view>

namespace vbx {

// Returns the request text for tracing: unchanged, except that in a
// "ZHT_Storage" request the value of para member "d" is replaced by a mask.
std::string RedactStoragePassword(std::string_view request_text);

}  // namespace vbx
