#pragma once
// Clang thread-safety annotations and a mutex that carries them, so that
// -Wthread-safety checks every access to a guarded member. The macros expand
// to nothing on other compilers.

#include <mutex>

#if defined(__clang__)
#define VBX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VBX_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VBX_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VBX_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VBX_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VBX_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) VBX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VBX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) VBX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VBX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace vbx {

// A plain (non-recursive) mutex known to the analysis.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Holds `mutex` for the lifetime of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

}  // namespace vbx
