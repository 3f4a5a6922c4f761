/*
 * localtime_r fills a local tm, not shared storage; on failure that tm comes back zeroed.
 */
#include "platform/local_time.h"

#include <time.h>

namespace vbx::platform {

std::tm LocalTime(std::time_t when) {
  std::tm result{};
  localtime_r(&when, &result);
  return result;
}

}  // namespace vbx::platform
