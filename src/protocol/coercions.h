#pragma once
// How commands read their para members. `value` is the member's value or
// nullptr when the member is absent (absent behaves as null).

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <string>

namespace vbx {

int32_t getInt(const boost::json::value* value);
std::string getString(const boost::json::value* value);        // GB2312 text
std::string getOriginString(const boost::json::value* value);  // text as received

// The value of para member `name`, or nullptr when absent.
const boost::json::value* ParaMember(const boost::json::object& para, std::string_view name);

}  // namespace vbx
