#include "web/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vbx::web {
namespace {

class BlockingPool {
 public:
  void Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Idle threads count as idle until they wake, so compare with every queued
    // job: a job waits only when the pool is at its cap.
    if (idle_ >= static_cast<int>(jobs_.size())) {
      cv_.notify_one();
    } else if (threads_ < kMaxBlockingThreads) {
      ++threads_;
      std::thread([this] { Work(); }).detach();
    }
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (jobs_.empty()) {
        ++idle_;
        bool woke = cv_.wait_for(lock, kIdleExit, [this] { return !jobs_.empty(); });
        --idle_;
        if (!woke) {
          --threads_;
          return;
        }
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  int threads_ = 0;                         // guarded by mutex_
  int idle_ = 0;                            // guarded by mutex_
};

}  // namespace

void RunBlocking(std::function<void()> job) {
  // Never destroyed: detached workers may outlive static destruction.
  static BlockingPool* pool = new BlockingPool;
  pool->Post(std::move(job));
}

}  // namespace vbx::web
