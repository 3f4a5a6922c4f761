/*
 * Provides the lazily loaded device library handle. EntryPoint gets the handle from Module, which
 * loads it once through the injected loader. It then looks up the symbol on every call. MyDLL
 * supplies the single process-wide instance.
 */
#include "device/device_library.h"

#include "platform/dynamic_library.h"

namespace vbx {

DeviceLibrary::DeviceLibrary(std::string file_name, Loader loader)
    : file_name_(std::move(file_name)), loader_(loader) {}

void* DeviceLibrary::Module() {
  if (void* module = module_.load(std::memory_order_acquire)) return module;
  std::lock_guard lock(load_mutex_);
  // Checked again under the lock because another thread may have finished loading in between. A
  // failed load stores nothing, so the next call retries.
  if (void* module = module_.load(std::memory_order_relaxed)) return module;
  std::string error;
  void* module = loader_(file_name_, &error);
  if (module == nullptr) throw DeviceLibraryError("Failed to load " + file_name_ + ": " + error);
  module_.store(module, std::memory_order_release);
  return module;
}

void* DeviceLibrary::EntryPoint(const char* name) {
  void* module = Module();
  std::string error;
  void* entry = platform::FindEntryPoint(module, name, &error);
  if (entry == nullptr) {
    throw DeviceLibraryError(std::string("Failed to find ") + name + " procedure in " + file_name_ +
                             ": " + error);
  }
  return entry;
}

DeviceLibrary& MyDLL() {
  static DeviceLibrary library(platform::DeviceLibraryFileName(), platform::LoadLibraryByName);
  return library;
}

}  // namespace vbx
