#pragma once
// The WebSocket side of m_ws: what a connection offers to the pusher, and
// how the newest connection becomes the current one.

#include <memory>
#include <string>

namespace vbx::web {

// A WebSocket connection as the event pusher sees it.
class WsConnection {
 public:
  virtual ~WsConnection() = default;
  // Queues `message` as one text message behind everything queued before.
  // Thread-safe, never blocks. A connection that is closed, or whose write
  // fails, writes the trace line "Can't send: <error>".
  virtual void Push(std::string message) = 0;
};

// Under wsLock: m_ws = `connection`. Called after each successful upgrade;
// m_ws is never cleared, so it keeps the newest connection alive after it
// closes, until a newer one replaces it.
void SetCurrentConnection(std::shared_ptr<WsConnection> connection);

}  // namespace vbx::web
