#pragma once
// A bounded, elastic pool of threads for blocking work (DealRequest: device
// calls and uploads that may block for seconds). It starts a thread when a
// job arrives and every thread is busy, up to kMaxBlockingThreads; beyond
// that jobs wait in FIFO order. A thread idle for kIdleExit leaves.

#include <chrono>
#include <functional>

namespace vbx::web {

inline constexpr int kMaxBlockingThreads = 24;
inline constexpr std::chrono::seconds kIdleExit{30};

// Queues `job` to run on a pool thread. Thread-safe; never blocks. The job
// must not throw (exceptions are caught at the callers, the handlers).
void RunBlocking(std::function<void()> job);

}  // namespace vbx::web
