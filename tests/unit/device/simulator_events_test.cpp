// The simulator seen through the binding: events arrive on its own thread
// through the registered callback, and recordings are real WAV files.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

#include "device/kel_sdk_lib.h"
#include "platform/event_callback.h"
#include "simulator_control.h"

namespace vbx {
namespace {

using testing::Sim;

// One callback invocation as Record stored it, keeping only the arguments the tests check.
struct SeenEvent {
  int16_t channel;
  int32_t type, handle, result;
  std::string data;
};

// Shared by the callback thread and the test thread; every access to `seen` holds seen_mutex, and
// seen_changed is notified after each push.
std::mutex seen_mutex;
std::condition_variable seen_changed;
std::vector<SeenEvent> seen;

// Callback given to the binding; the unnamed user-data, param and extra-data arguments are
// ignored, a null data pointer is kept as an empty string, and the return value is 1.
int32_t Record(int16_t channel, uint32_t, int32_t type, int32_t handle, int32_t result, int32_t,
               const char* data, const char*) {
  std::lock_guard lock(seen_mutex);
  seen.push_back({channel, type, handle, result, data ? data : ""});
  seen_changed.notify_all();
  return 1;
}

// Waits (generously) for an event of `type` on `channel`.
std::optional<SeenEvent> WaitFor(int16_t channel, int32_t type) {
  // Each wake rescans the whole list and keeps the last match, so the newest matching event is
  // returned; events are never removed, and after 10 seconds without a match the result is empty.
  std::unique_lock lock(seen_mutex);
  std::optional<SeenEvent> found;
  seen_changed.wait_for(lock, std::chrono::seconds(10), [&] {
    for (const auto& event : seen) {
      if (event.channel == channel && event.type == type) found = event;
    }
    return found.has_value();
  });
  return found;
}

class SimulatorEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(ZHT_OpenDevice(0, 0, ""), 0);
    // The wrapped Record is registered on channels 0, 1 and 2, and each registration must return
    // 1.
    void* callback = platform::EventCallbackAddress(&Record);
    for (int16_t channel = 0; channel < 3; ++channel) {
      ASSERT_EQ(ZHT_Event(channel, 32, 0, callback, nullptr, 0), 1);
    }
    // Cleared after registration, so events left over from registration or from an earlier test
    // cannot satisfy a later WaitFor.
    std::lock_guard lock(seen_mutex);
    seen.clear();
  }
};

TEST_F(SimulatorEvents, InjectedRingAndDigitsArriveWithTheirData) {
  EXPECT_EQ(Sim("ring 1 13800138000"), "ok\n");
  EXPECT_EQ(Sim("dtmf 2 5#"), "ok\n");
  auto ring = WaitFor(1, 1);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->data, "13800138000");
  auto digit = WaitFor(2, 4);
  ASSERT_TRUE(digit);
  // The raw event passes its handle, its negative result and its hex-given bytes through
  // unchanged, with no text conversion.
  EXPECT_EQ(Sim("event 0 77 5 -6 hex:c0b4b5e7"), "ok\n");
  auto raw = WaitFor(0, 77);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->handle, 5);
  EXPECT_EQ(raw->result, -6);
  EXPECT_EQ(raw->data, "\xc0\xb4\xb5\xe7");
}

// Copies 4 bytes at `at` with memcpy to avoid unaligned reads; the caller has already checked that
// the file holds at least 44 bytes.
uint32_t Le32(const std::vector<char>& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST_F(SimulatorEvents, RecordingWritesAWavFileAndPostsStartAndStop) {
  // A random file name keeps concurrent test runs from sharing one recording.
  const auto path = std::filesystem::temp_directory_path() /
                    ("vbx-sim-" + std::to_string(std::random_device{}()) + ".wav");
  std::string name = path.string();
  const int32_t handle = ZHT_RecordFile(0, 1, 0, 0, ByteBuffer(name.data(), name.size()));
  ASSERT_GT(handle, 0);
  ASSERT_TRUE(WaitFor(0, 6));
  // Stopping with an empty buffer returns the handle that starting gave, and the stop event
  // carries the file name.
  EXPECT_EQ(ZHT_RecordFile(0, 2, 0, 0, ByteBuffer()), handle);
  auto stopped = WaitFor(0, 7);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->data, name);

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
  // The RIFF size counts every byte after the first 8.
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(Le32(bytes, 24), 8000u);                  // sample rate
  // Bytes 32 to 35 hold block align (2) in the low 16 bits and bits per sample (0x10) in byte 34,
  // so masking off the top byte leaves 0x100002.
  EXPECT_EQ(Le32(bytes, 32) & 0xffffffu, 0x100002u);  // block align 2, 16 bits
  EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);      // data size
  // At 8000 samples of 2 bytes each, one millisecond is 16 bytes, so the stop result is read as
  // milliseconds recorded; for example, 250 gives 4000 data bytes.
  EXPECT_EQ(Le32(bytes, 40), static_cast<uint32_t>(stopped->result) * 16);  // 8 kHz * 2 bytes
}

TEST_F(SimulatorEvents, PlayChecksTheFileAndPostsFinished) {
  // A local path that does not exist is refused with a negative value, while the URL below is
  // accepted and later posts a finish event carrying its own handle.
  EXPECT_LT(ZHT_PlayFile(0, 0, 0, 0, "/nonexistent/a.wav"), 0);
  const int32_t handle = ZHT_PlayFile(0, 0, 0, 0, "http://127.0.0.1:9/a.wav");
  ASSERT_GT(handle, 0);
  auto finished = WaitFor(0, 5);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->handle, handle);
}

TEST(EventCallbackAddress, ChannelIsTheLowSixteenBitsAsSigned) {
  using Simulated =
      int32_t (*)(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*);
  {
    // This test has no fixture, so it clears the shared list itself.
    std::lock_guard lock(seen_mutex);
    seen.clear();
  }
  auto callback = reinterpret_cast<Simulated>(platform::EventCallbackAddress(&Record));
  // The top 16 bits, 0x1234, are dropped; the low word 0xffff read as int16 gives -1.
  EXPECT_EQ(callback(0x1234ffffu, 0, 9, 1, 2, 3, "d", nullptr), 1);
  std::lock_guard lock(seen_mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].channel, -1);
  EXPECT_EQ(seen[0].data, "d");
}

}  // namespace
}  // namespace vbx
