#pragma once
// MyDLL: the one handle to the device library. Loaded on the first entry point
// lookup under a lock of its own (concurrent first calls load it once), never
// unloaded; a failed load is not remembered, so the next lookup tries again.

#include <atomic>
#include <mutex>
#include <string>

#include "device/kel_sdk_lib.h"

namespace vbx {

class DeviceLibrary {
 public:
  // How the library file is loaded: the platform's loader by default; returns
  // nullptr with `error` set on failure.
  using Loader = void* (*)(const std::string& file_name, std::string* error);

  explicit DeviceLibrary(std::string file_name, Loader loader);

  // Loads the library if needed and looks up `name`. Thread-safe.
  // Throws DeviceLibraryError "Failed to load <file>: <error>" or
  // "Failed to find <name> procedure in <file>: <error>".
  void* EntryPoint(const char* name);

  const std::string& file_name() const { return file_name_; }

 private:
  void* Module();

  const std::string file_name_;
  const Loader loader_;
  std::mutex load_mutex_;
  std::atomic<void*> module_{nullptr};  // written once, under load_mutex_
};

// The process-wide handle for the device library file of this platform.
DeviceLibrary& MyDLL();

}  // namespace vbx
