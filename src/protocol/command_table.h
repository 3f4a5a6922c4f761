#pragma once
// The act keywords and the work behind them.

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vbx {

using Para = boost::json::object;

// A command yields either a result number, from which DealRequest makes the
// plain reply, or a finished reply text that DealRequest returns unchanged.
using CommandOutcome = std::variant<int32_t, std::string>;

// Runs the command whose keyword equals `act` byte for byte. An act that no
// command matches yields 0. May block (device calls, uploads); may throw
// DeviceLibraryError.
CommandOutcome RunCommand(std::string_view act, const Para& para, int32_t tokenid);

}  // namespace vbx
