/*
 * Handles the recording and conference commands by reading para members "a" to "e" as integers or
 * text and forwarding them to the device library. Query types hand the library a zeroed 260-byte
 * buffer and reply with its text, trailing zeros trimmed, as the result string. Every other
 * recording call, and only those, stores its result in the channel's slot, and a start that
 * arrives under a second after the slot's last accepted start is answered with that stored result
 * instead of reaching the device. The lock is taken twice around a start, for the check and for
 * the store, and is released while the device runs.
 */
#include "protocol/record_conference.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "device/kel_sdk_lib.h"
#include "protocol/coercions.h"
#include "protocol/replies.h"
#include "service/trace.h"

namespace vbx {
namespace {

constexpr int kRecordSlots = 32;
constexpr int64_t kRecordStartIntervalMs = 1000;
constexpr uint32_t kRecordStart = 1;
constexpr uint32_t kRecordQuery = 8;
constexpr int32_t kConferenceRecord = 30;
constexpr int32_t kConferenceQuery = 34;
constexpr size_t kOutBufferSize = 260;

std::mutex record_mutex;
std::array<int64_t, kRecordSlots> RecordTime{};  // guarded by record_mutex
std::array<int32_t, kRecordSlots> RecordIDs{};   // guarded by record_mutex

int64_t SystemWallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Atomic so that SetRecordWallClock may swap the clock while commands run; each start loads the
// pointer once and calls it under the lock.
std::atomic<WallClockMs> wall_clock{&SystemWallClockMs};

int32_t Int(const Para& para, const char* name) { return getInt(ParaMember(para, name)); }

// Example: channel 5 uses slot 5, while channels 40 and -1 both fall back to slot 0.
int SlotOf(int16_t channel) { return channel >= 0 && channel < kRecordSlots ? channel : 0; }

// A file name: the GB2312 bytes of member "e" with a zero byte behind them
// that the buffer's length does not count; an empty name is no buffer.
struct FileName {
  explicit FileName(const Para& para) {
    const std::string name = getString(ParaMember(para, "e"));
    bytes.assign(name.begin(), name.end());
    bytes.push_back('\0');
  }
  // The buffer points into `bytes`, so it stays usable only while this FileName lives; the
  // handlers keep it in an optional until the device call returns.
  ByteBuffer buffer() { return ByteBuffer(bytes.data(), bytes.size() - 1); }
  std::vector<char> bytes;
};

}  // namespace

void SetRecordWallClock(WallClockMs clock) { wall_clock.store(clock ? clock : &SystemWallClockMs); }

CommandOutcome RecordFileCommand(const Para& para, int32_t tokenid) {
  const auto channel = static_cast<int16_t>(Int(para, "a"));
  const auto type = static_cast<uint32_t>(Int(para, "b"));
  if (type == kRecordQuery) {
    // Zero-filled so that the trailing zeros left after the library's text can be trimmed off.
    std::vector<char> out(kOutBufferSize, '\0');
    ZHT_RecordFile(channel, kRecordQuery, Int(para, "c"), static_cast<int32_t>(kOutBufferSize),
                   ByteBuffer(out));
    return stringFromRespResult(StringTrimTailZero(out), tokenid);
  }
  const int slot = SlotOf(channel);
  std::optional<FileName> file_name;
  if (type == kRecordStart) {
    int32_t stored = 0;
    bool ignored = false;
    {
      std::lock_guard lock(record_mutex);
      // Reading the clock inside the lock orders two concurrent starts on one slot: the first
      // stores its time and the second sees a small difference. Example: last accepted start at
      // 10000 ms, a new one at 10600 ms gives 600 < 1000 and is ignored; at 11000 ms it gives 1000
      // and is accepted.
      const int64_t now = wall_clock.load()();
      // A clock set back makes the difference negative, which also ignores.
      if (now - RecordTime[slot] < kRecordStartIntervalMs) {
        ignored = true;
        stored = RecordIDs[slot];
      } else {
        // The time is stored before the device call, so even a start that the device fails still
        // blocks further starts on this slot for a second.
        RecordTime[slot] = now;
      }
    }
    if (ignored) {
      TraceRaw(LineStyle("通道", slot, "录音间隔小于1秒，本请求被忽视"));
      return stored;
    }
    file_name.emplace(para);
  }
  const int32_t result = ZHT_RecordFile(channel, type, Int(para, "c"), Int(para, "d"),
                                        file_name ? file_name->buffer() : ByteBuffer());
  // Stop and other non-query types store their result as well, so a later ignored start answers
  // with it.
  std::lock_guard lock(record_mutex);
  RecordIDs[slot] = result;
  return result;
}

CommandOutcome ConferenceCommand(const Para& para, int32_t tokenid) {
  const auto channel = static_cast<int16_t>(Int(para, "a"));
  const int32_t type = Int(para, "b");
  const auto conf_type = static_cast<uint32_t>(Int(para, "c"));
  if (type == kConferenceQuery) {
    std::vector<char> out(kOutBufferSize, '\0');
    ZHT_Conference(channel, kConferenceQuery, conf_type, static_cast<int32_t>(kOutBufferSize),
                   ByteBuffer(out));
    return stringFromRespResult(StringTrimTailZero(out), tokenid);
  }
  std::optional<FileName> file_name;
  // Only type 30 sends a file name; every other type passes an empty buffer.
  if (type == kConferenceRecord) file_name.emplace(para);
  return ZHT_Conference(channel, type, conf_type, Int(para, "d"),
                        file_name ? file_name->buffer() : ByteBuffer());
}

}  // namespace vbx
