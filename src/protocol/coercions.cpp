#include "protocol/coercions.h"

#include <cmath>
#include <limits>

#include "protocol/gbk.h"

namespace vbx {
namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Numbers are doubles to the commands: truncated toward zero, and any value
// outside int32 reads as INT32_MIN (what a 32-bit conversion of an
// out-of-range double gives on the device's platform).
int32_t NumberToInt(const boost::json::value& value) {
  if (value.is_int64()) {
    const int64_t i = value.get_int64();
    return i < kInt32Min || i > kInt32Max ? kInt32Min : static_cast<int32_t>(i);
  }
  if (value.is_uint64()) return kInt32Min;
  const double t = std::trunc(value.get_double());
  if (!(t >= static_cast<double>(kInt32Min) && t <= static_cast<double>(kInt32Max))) {
    return kInt32Min;
  }
  return static_cast<int32_t>(t);
}

// Strict decimal: an optional sign, then one or more ASCII digits, nothing
// else, within int32. Anything else reads as 0.
int32_t DecimalTextToInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{kInt32Max} + 1) return 0;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return value > kInt32Max ? 0 : static_cast<int32_t>(value);
}

}  // namespace

int32_t getInt(const boost::json::value* value) {
  if (value == nullptr) return 0;
  if (value->is_number()) return NumberToInt(*value);
  if (value->is_string()) return DecimalTextToInt(value->get_string());
  return 0;
}

std::string getString(const boost::json::value* value) {
  if (value != nullptr && value->is_string()) return UTF8toGB2312(value->get_string());
  return getOriginString(value);
}

std::string getOriginString(const boost::json::value* value) {
  if (value == nullptr) return " ";
  if (value->is_number()) return std::to_string(NumberToInt(*value));
  if (value->is_string()) return std::string(value->get_string());
  return " ";
}

const boost::json::value* ParaMember(const boost::json::object& para, std::string_view name) {
  return para.if_contains(name);
}

}  // namespace vbx
