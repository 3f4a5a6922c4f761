// Loading the device library: the two failure messages, retry after a
// failure, and one load for concurrent first calls.
#include "device/device_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"

namespace vbx {
namespace {

namespace fs = std::filesystem;

// EntryPoint loads the library on first use, so this also starts the load; it returns the thrown
// DeviceLibraryError text, or "no error".
std::string ErrorOf(DeviceLibrary& library, const char* name) {
  try {
    library.EntryPoint(name);
  } catch (const DeviceLibraryError& error) {
    return error.what();
  }
  return "no error";
}

// rfind(prefix, 0) == 0 is a starts-with test; "No such file" is the system's error text for the
// missing path.
TEST(DeviceLibrary, MissingFileNamesTheFileAndTheSystemError) {
  const std::string file = "/nonexistent-dir/libzhtvbxhw.so";
  DeviceLibrary library(file, platform::LoadLibraryByName);
  EXPECT_EQ(ErrorOf(library, "ZHT_OpenDevice").rfind("Failed to load " + file + ": ", 0), 0u)
      << ErrorOf(library, "ZHT_OpenDevice");
  EXPECT_NE(ErrorOf(library, "ZHT_OpenDevice").find("No such file"), std::string::npos);
}

TEST(DeviceLibrary, MissingExportNamesTheEntryPointAndTheFile) {
  // This simulator build lacks the ZHT_Tool export, so other entry points resolve while the
  // missing one reports both the symbol and the file, with the loader's "undefined symbol" text
  // after them.
  DeviceLibrary library(VBX_SIMULATOR_WITHOUT_TOOL_PATH, platform::LoadLibraryByName);
  EXPECT_NE(library.EntryPoint("ZHT_DevInfo"), nullptr);
  const std::string message = ErrorOf(library, "ZHT_Tool");
  EXPECT_EQ(message.rfind(std::string("Failed to find ZHT_Tool procedure in ") +
                              VBX_SIMULATOR_WITHOUT_TOOL_PATH + ": ",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find("undefined symbol"), std::string::npos) << message;
}

// A failed load is not kept: once the file is copied into place, the same DeviceLibrary object
// loads it. The random directory name keeps runs from sharing a path.
TEST(DeviceLibrary, LibraryPutInPlaceLaterIsPickedUp) {
  const fs::path dir =
      fs::temp_directory_path() / ("vbx-late-library-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path file = dir / "libzhtvbxhw.so";
  DeviceLibrary library(file.string(), platform::LoadLibraryByName);
  EXPECT_EQ(ErrorOf(library, "ZHT_DevInfo").rfind("Failed to load ", 0), 0u);
  fs::copy_file(VBX_SIMULATOR_PATH, file);
  EXPECT_NE(library.EntryPoint("ZHT_DevInfo"), nullptr);
  fs::remove_all(dir);
}

// Counts the loader calls that this file's concurrency test makes.
std::atomic<int> slow_loads{0};

// The sleep widens the window in which concurrent first callers overlap, so a second load would
// show up in slow_loads.
void* SlowCountingLoader(const std::string& file_name, std::string* error) {
  ++slow_loads;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return platform::LoadLibraryByName(file_name, error);
}

TEST(DeviceLibrary, ConcurrentFirstCallsLoadOnce) {
  DeviceLibrary library(VBX_SIMULATOR_PATH, SlowCountingLoader);
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (library.EntryPoint("ZHT_GetParam") != nullptr) ++found;
    });
  }
  for (auto& thread : threads) thread.join();
  // One load for eight threads, and every thread still gets the entry point.
  EXPECT_EQ(slow_loads.load(), 1);
  EXPECT_EQ(found.load(), 8);
}

}  // namespace
}  // namespace vbx
