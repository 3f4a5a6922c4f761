#pragma once
// DealEvent: the long-poll fetch behind the AJAX act "get". All AJAX pages
// share the ring's one read position (FetchNextEvent), so each event goes to
// exactly one fetch. A waiting fetch holds no thread: it is a 50 ms timer
// on the connection's executor.

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vbx::web {

inline constexpr std::chrono::milliseconds kLongPollInterval{50};
inline constexpr int64_t kDefaultLongPollMs = 29000;

// The time-out in ms for the "timeout" text: empty or not a decimal int32
// (optional sign, digits only): 29000; above 1000: the value minus 1000;
// otherwise the value as it is (zero and negative included).
int64_t LongPollTimeoutMs(std::string_view timeoutstr);

// Checks the ring at once and then every 50 ms until an unread event exists
// (body: callback + "(" + event JSON + ")" + "\n") or more than the time-out
// has passed on the system clock since the start (body: callback + "\n").
// Writes the body without its line feed as a trace line, then calls `done`
// with the body exactly once, on `executor`.
void DealEvent(boost::asio::any_io_executor executor, std::string callback,
               std::string_view timeoutstr, std::function<void(std::string body)> done);

}  // namespace vbx::web
