#pragma once
// Reading upload events back from the event ring in tests.

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "events/event_ring.h"

namespace vbx::test {

// Throws away every unread event, so a test sees only its own.
inline void DrainEvents() {
  while (FetchNextEvent()) {
  }
}

// The next unread event as a JSON object, or an empty object when none.
inline boost::json::object NextEvent() {
  std::optional<std::string> text = FetchNextEvent();
  if (!text) return {};
  return boost::json::parse(*text).as_object();
}

}  // namespace vbx::test
