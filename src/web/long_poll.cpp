/*
 * Runs the long-poll fetch as a self-renewing timer object. DealEvent turns the time-out text into
 * milliseconds, builds a LongPoll holding the callback name, its start time and the completion
 * handler, and calls Check once. Check answers with the next ring event, or with the bare callback
 * once the time-out has passed, or rearms the 50 ms timer whose handler calls Check again. Each
 * pending wait's handler holds a shared pointer to the LongPoll, which keeps the object alive
 * until the last handler has run.
 */
#include "web/long_poll.h"

#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <memory>

#include "events/event_ring.h"
#include "service/trace.h"

namespace vbx::web {
namespace {

// Calendar time on purpose: a clock set back lengthens the wait.
int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class LongPoll : public std::enable_shared_from_this<LongPoll> {
 public:
  LongPoll(boost::asio::any_io_executor executor, std::string callback, int64_t timeout_ms,
           std::function<void(std::string)> done)
      : timer_(executor),
        callback_(std::move(callback)),
        timeout_ms_(timeout_ms),
        start_ms_(WallClockMs()),
        done_(std::move(done)) {}

  void Check() {
    if (auto event = FetchNextEvent()) {
      std::string reply = callback_ + "(" + *event + ")";
      Trace(reply);
      Finish(reply + "\n");
      return;
    }
    // The test is strictly greater: a time-out of 0 still waits one 50 ms tick, while a negative
    // one such as -5 answers on the first check because 0 > -5.
    if (WallClockMs() - start_ms_ > timeout_ms_) {
      Trace(callback_);
      Finish(callback_ + "\n");
      return;
    }
    timer_.expires_after(kLongPollInterval);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return self->Finish(self->callback_ + "\n");  // only at shutdown
      self->Check();
    });
  }

 private:
  void Finish(std::string body) {
    // Moving done_ out leaves it empty, so any later Finish finds no handler and does nothing; the
    // body is delivered at most once.
    auto done = std::move(done_);
    if (done) done(std::move(body));
  }

  boost::asio::steady_timer timer_;
  std::string callback_;
  int64_t timeout_ms_;
  int64_t start_ms_;
  std::function<void(std::string)> done_;
};

}  // namespace

int64_t LongPollTimeoutMs(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  // from_chars takes a leading '-' but no '+', and stops at the first non-digit.
  if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && text.front() == '+')) {
    return kDefaultLongPollMs;
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return kDefaultLongPollMs;
  // For example, "1500" gives 500 ms, "1000" stays 1000 and "1001" gives 1. A value outside int32
  // makes from_chars fail, which gives 29000.
  return value > 1000 ? int64_t{value} - 1000 : int64_t{value};
}

void DealEvent(boost::asio::any_io_executor executor, std::string callback,
               std::string_view timeoutstr, std::function<void(std::string)> done) {
  auto poll = std::make_shared<LongPoll>(executor, std::move(callback),
                                         LongPollTimeoutMs(timeoutstr), std::move(done));
  poll->Check();
}

}  // namespace vbx::web
