#pragma once
// m_ws, the newest WebSocket connection: the target of pushed events.

#include <string>

namespace vbx {

// Queues `json` as one text message on m_ws (under wsLock). No connection
// yet: nothing happens. A connection that is closed or whose write fails
// gets the trace line "Can't send: <error>". Messages queued on one
// connection go out in the order they were queued, never interleaved, so an
// event pushed before a reply is queued reaches the page first.
void PushToCurrentConnection(std::string json);

}  // namespace vbx
