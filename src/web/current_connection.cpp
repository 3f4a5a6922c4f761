#include "web/current_connection.h"

#include <mutex>
#include <utility>

#include "web/current_connection_registry.h"

namespace vbx {
namespace {

std::mutex wsLock;
std::shared_ptr<web::WsConnection> m_ws;  // guarded by wsLock

}  // namespace

void PushToCurrentConnection(std::string json) {
  // Queuing does not block (the write happens on the connection's strand),
  // so holding wsLock here costs the pusher nothing.
  std::lock_guard lock(wsLock);
  if (m_ws) m_ws->Push(std::move(json));
}

namespace web {

void SetCurrentConnection(std::shared_ptr<WsConnection> connection) {
  std::shared_ptr<WsConnection> previous;
  {
    std::lock_guard lock(wsLock);
    previous = std::exchange(m_ws, std::move(connection));
  }
  // `previous` may be the last owner of a closed session; it is released here,
  // outside the lock.
}

}  // namespace web
}  // namespace vbx
