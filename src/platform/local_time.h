#pragma once
// Local calendar time and the wall clock.

#include <cstdint>
#include <ctime>

namespace vbx::platform {

// Breaks `when` down into local time.
std::tm LocalTime(std::time_t when);

}  // namespace vbx::platform
