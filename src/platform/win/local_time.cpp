/*
 * Converts a time_t to local calendar fields through localtime_s into a zero-initialised tm.
 */
#include "platform/local_time.h"

#include <time.h>

namespace vbx::platform {

std::tm LocalTime(std::time_t when) {
  std::tm result{};
  localtime_s(&result, &when);
  return result;
}

}  // namespace vbx::platform
