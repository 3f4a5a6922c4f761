#pragma once
// The network threads: one io_context shared by every listener and
// connection, run by a small fixed set of threads (kIoThreads). Idle
// connections and waiting long-polls hold no thread, only their handlers.
// Nothing that blocks (device calls, uploads) may run on these threads: it
// goes to the blocking pool (blocking_pool.h).

#include <boost/asio/io_context.hpp>

namespace vbx::web {

inline constexpr int kIoThreads = 2;

// The shared io_context. The first call starts its threads; they run for the
// life of the process. Thread-safe.
boost::asio::io_context& SharedIo();

}  // namespace vbx::web
