/*
 * Holds the simulated box's whole state in one Device guarded by one mutex, and implements the
 * operations the exported entry points call. Each entry point first goes through BeginCall, which
 * records its call line and returns any test override. The operations such as Play, RecordStart,
 * Dial or SetHook then change channel state and queue PendingEvents. A detached event thread,
 * started by the first OpenDevice, delivers the earliest due event to its channel's callback with
 * the lock released. The control-side functions at the end read and change the same state under
 * the same mutex.
 */
#include "sim_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "gb_texts.h"
#include "wav_file.h"

namespace zhtsim {
namespace {

using Clock = std::chrono::steady_clock;

// One queued callback; due is when the event thread may deliver it, and the other fields go to the
// callback unchanged.
struct PendingEvent {
  Clock::time_point due;
  uint32_t channel;
  int32_t type;
  int32_t handle;
  int32_t result;
  std::string data;
};

// A channel is recording exactly when file is non-null; handle and path are kept for the stop
// event and the status text.
struct Recording {
  int32_t handle = 0;
  std::string path;
  std::unique_ptr<WavFile> file;
};

// Per-channel state. Unset params and controls read as 0, and conference 0 means the channel is in
// no conference.
struct Channel {
  ZhtEventCallback callback = nullptr;
  uint32_t user_data = 0;
  bool off_hook = false;
  std::map<uint32_t, int32_t> params;
  std::map<uint32_t, int32_t> controls;
  Recording recording;
  uint32_t conference = 0;
};

// Caps on the call record and the call log; when one is full, its oldest entry is erased before
// the new one is added.
constexpr size_t kMaxRecordedCalls = 10000;
constexpr size_t kMaxCallLogEntries = 20;

// The whole device; created once and never destroyed, so the event thread
// and the control thread may outlive static destruction at process exit.
struct Device {
  std::mutex mutex;
  std::condition_variable events_changed;
  bool open = false;
  bool event_thread_started = false;
  Channel channels[kChannelCount];
  std::deque<PendingEvent> events;
  // One counter for play, record and dial handles, so handles are unique across all channels and
  // start at 1000.
  int32_t next_handle = 1000;
  std::vector<std::string> recorded_calls;
  std::map<std::string, Override> overrides;
  std::vector<std::pair<uint32_t, std::string>> call_log;  // newest last
  std::vector<char> storage = std::vector<char>(kStorageSize, 0);
  std::string storage_password;  // empty: storage not protected
};

Device& TheDevice() {
  static Device* device = new Device;
  return *device;
}

// Two lowercase hex digits per byte, high nibble first, so a byte of 0x4f gives "4f".
std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

void EventThread() {
  Device& d = TheDevice();
  std::unique_lock lock(d.mutex);
  for (;;) {
    // wait releases the lock so other threads can queue events, and the notify in QueueLocked
    // wakes it.
    if (d.events.empty()) {
      d.events_changed.wait(lock);
      continue;
    }
    // The earliest due event is chosen, not the front one; min_element returns the first of equal
    // times, so events queued in one call keep their order.
    auto next = std::min_element(d.events.begin(), d.events.end(),
                                 [](const auto& a, const auto& b) { return a.due < b.due; });
    if (next->due > Clock::now()) {
      // A newly queued event with an earlier due time notifies and ends this wait, so the choice
      // is made again each time round.
      d.events_changed.wait_until(lock, next->due);
      continue;
    }
    PendingEvent event = std::move(*next);
    d.events.erase(next);
    // Skipped while the device is closed and for a channel outside the array.
    if (!d.open || event.channel >= kChannelCount) continue;
    const Channel& channel = d.channels[event.channel];
    // Callback and user data are copied under the lock, so a registration made during delivery
    // cannot change them mid-call.
    ZhtEventCallback callback = channel.callback;
    uint32_t user_data = channel.user_data;
    if (callback == nullptr) continue;
    // The callback may call back into the device; it runs without the lock.
    lock.unlock();
    callback(event.channel, user_data, event.type, event.handle, event.result, 0,
             event.data.c_str(), nullptr);
    lock.lock();
  }
}

// Caller must hold d.mutex. Nothing is queued while the device is closed, so such events are lost
// rather than held for later.
void QueueLocked(Device& d, uint32_t channel, int32_t type, int32_t handle, int32_t result,
                 std::string data, uint32_t delay_ms) {
  if (!d.open) return;
  d.events.push_back({Clock::now() + std::chrono::milliseconds(delay_ms), channel, type, handle,
                      result, std::move(data)});
  d.events_changed.notify_all();
}

// Caller holds the lock. Returns kErrNotFound when the channel is not recording; otherwise
// finishes the file, queues the stop event with its length in milliseconds as result, clears the
// recording and returns its handle.
int32_t StopRecordingLocked(Device& d, uint32_t channel) {
  Recording& rec = d.channels[channel].recording;
  if (!rec.file) return kErrNotFound;
  const int32_t ms = rec.file->Finish();
  QueueLocked(d, channel, kEvRecordStopped, rec.handle, ms, rec.path, 0);
  const int32_t handle = rec.handle;
  rec = Recording{};
  return handle;
}

}  // namespace

std::string NumberWord(uint32_t word) { return std::to_string(word); }

// Reads at most max_bytes bytes and counts the zero byte only if found within them: a two-byte
// text gives six hex digits, but with max_bytes 1 only its first byte is shown.
std::string PointerWord(const void* pointer, uint32_t max_bytes) {
  if (pointer == nullptr) return "null";
  const auto* bytes = static_cast<const unsigned char*>(pointer);
  size_t size = 0;
  while (size < max_bytes && bytes[size] != 0) ++size;
  if (size < max_bytes) ++size;  // the terminating zero byte
  return "@" + Hex(bytes, size);
}

// The line is built outside the lock; the override is copied out so the sleep below runs with the
// lock released.
Override BeginCall(const char* name, const std::vector<std::string>& words) {
  EnsureControlServer();
  Device& d = TheDevice();
  std::string line = name;
  for (const auto& word : words) line += " " + word;
  Override override;
  {
    std::lock_guard lock(d.mutex);
    // Drops the oldest call once 10000 are recorded.
    if (d.recorded_calls.size() >= kMaxRecordedCalls)
      d.recorded_calls.erase(d.recorded_calls.begin());
    d.recorded_calls.push_back(std::move(line));
    auto it = d.overrides.find(name);
    if (it != d.overrides.end()) override = it->second;
  }
  if (override.block_ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(override.block_ms));
  return override;
}

void ApplyFill(const Override& override, char* buffer, int64_t size) {
  // Copies at most size bytes and adds no zero byte, so a fill shorter than the buffer leaves the
  // rest of the buffer as it was.
  if (!override.fill || buffer == nullptr || size <= 0) return;
  std::memcpy(buffer, override.fill->data(),
              static_cast<size_t>(std::min<int64_t>(size, override.fill->size())));
}

int32_t OpenDevice() {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Opening again while open still returns 1 and leaves channel state as it was.
  d.open = true;
  // Started on the first open only; it keeps running after close, since it skips events while the
  // device is closed.
  if (!d.event_thread_started) {
    std::thread(EventThread).detach();
    d.event_thread_started = true;
  }
  return 1;  // one box
}

int32_t CloseDevice() {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  if (!d.open) return kErrNotOpen;
  // Recordings stop while the device is still open, so their stop events are queued, but the clear
  // below removes them with every other pending event.
  for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
    StopRecordingLocked(d, ch);
    d.channels[ch].conference = 0;
    d.channels[ch].off_hook = false;
  }
  d.open = false;
  d.events.clear();
  return 1;
}

bool IsOpen() {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  return d.open;
}

// Needs no lock because the channel count is fixed.
bool ValidChannel(uint32_t channel) { return channel < kChannelCount; }

int32_t RegisterCallback(uint32_t channel, int32_t user_data, ZhtEventCallback callback) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  d.channels[channel].callback = callback;
  d.channels[channel].user_data = static_cast<uint32_t>(user_data);
  // Queued with no delay, and dropped if the device is closed.
  QueueLocked(d, channel, kEvChannelReady, 0, 1, "", 0);
  return 1;
}

int32_t DevInfo(uint32_t channel, uint32_t type) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  switch (type) {
    case 1:
      return kChannelCount;
    case 2:
      return d.channels[channel].off_hook ? 1 : 0;
    case 3:
      return d.channels[channel].recording.file ? 1 : 0;
    case 4:
      return static_cast<int32_t>(d.channels[channel].conference);
    default:
      return 0;
  }
}

int32_t SetParam(uint32_t channel, uint32_t type, int32_t value) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Any type is accepted and stored; the value is only read back by GetParam.
  d.channels[channel].params[type] = value;
  return 1;
}

int32_t GetParam(uint32_t channel, uint32_t type) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  auto& params = d.channels[channel].params;
  auto it = params.find(type);
  return it == params.end() ? 0 : it->second;
}

int32_t SetDevCtrl(uint32_t channel, uint32_t type, int32_t value) {
  // Handled before taking the lock because SetHook locks the same non-recursive mutex itself.
  if (type == 1) {  // hook control
    SetHook(channel, value != 0);
    return 1;
  }
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  d.channels[channel].controls[type] = value;
  return 1;
}

int32_t GetDevCtrl(uint32_t channel, uint32_t type) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  if (type == 1) return d.channels[channel].off_hook ? 1 : 0;
  auto& controls = d.channels[channel].controls;
  auto it = controls.find(type);
  return it == controls.end() ? 0 : it->second;
}

int32_t Play(uint32_t channel, const std::vector<std::string>& sources, int32_t duration_ms) {
  // Every source is checked before a handle is taken, so a bad entry anywhere in a list starts no
  // play; the checks run without the lock.
  for (const auto& source : sources) {
    if (source.empty()) return kErrBadArgument;
    const size_t scheme = source.find("://");
    if (scheme != std::string::npos) {
      // An address needs a host and a path behind the scheme.
      const size_t slash = source.find('/', scheme + 3);
      if (scheme == 0 || slash == std::string::npos || slash == scheme + 3) return kErrNotFound;
    } else if (!WavFile::Readable(source)) {
      return kErrNotFound;
    }
  }
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  const int32_t handle = d.next_handle++;
  // One finish event per call however many sources, delayed by the duration clamped to 50..10000
  // ms.
  QueueLocked(d, channel, kEvPlayFinished, handle, 0, "",
              static_cast<uint32_t>(std::clamp(duration_ms, 50, 10000)));
  return handle;
}

int32_t RecordStart(uint32_t channel, const char* path) {
  if (path == nullptr || *path == 0) return kErrBadArgument;
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  Recording& rec = d.channels[channel].recording;
  // One recording per channel; a second start returns kErrBusy and the first keeps running.
  if (rec.file) return kErrBusy;
  auto file = WavFile::Create(path);
  if (!file) return kErrIo;
  // A handle is taken only once the file exists, so a failed start uses none.
  rec.handle = d.next_handle++;
  rec.path = path;
  rec.file = std::move(file);
  QueueLocked(d, channel, kEvRecordStarted, rec.handle, 0, rec.path, 0);
  return rec.handle;
}

int32_t RecordStop(uint32_t channel) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  return StopRecordingLocked(d, channel);
}

std::string RecordStatus(uint32_t channel) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  const Recording& rec = d.channels[channel].recording;
  std::string text = gb::kChannel + std::to_string(channel) + " ";
  if (!rec.file) return text + gb::kIdle;
  return text + gb::kRecording + " " + std::to_string(rec.handle) + " " + rec.path;
}

int32_t ConferenceJoin(uint32_t channel, uint32_t conference) {
  // 0 stands for no conference in Channel, so it cannot be joined.
  if (conference == 0) return kErrBadArgument;
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Joining while in another conference moves the channel with no leave event for the old one.
  d.channels[channel].conference = conference;
  QueueLocked(d, channel, kEvConference, static_cast<int32_t>(conference), 1, "", 0);
  return 1;
}

int32_t ConferenceLeave(uint32_t channel) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  const uint32_t conference = d.channels[channel].conference;
  if (conference == 0) return kErrNotFound;
  d.channels[channel].conference = 0;
  QueueLocked(d, channel, kEvConference, static_cast<int32_t>(conference), 0, "", 0);
  return 1;
}

std::string ConferenceStatus(uint32_t conference) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  std::string text = gb::kConference + std::to_string(conference) + " " + gb::kMembers + ":";
  for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
    // The conference != 0 test keeps a status for conference 0 from listing every channel that is
    // in none.
    if (d.channels[ch].conference == conference && conference != 0) {
      text += " " + gb::kChannel + std::to_string(ch);
    }
  }
  return text;
}

int32_t Dial(uint32_t channel, const char* digits) {
  if (digits == nullptr || *digits == 0) return kErrBadArgument;
  for (const char* p = digits; *p; ++p) {
    // Digits, '*', '#' and ',' only; any other byte rejects the whole string before any state
    // changes.
    if (!std::strchr("0123456789*#,", *p)) return kErrBadArgument;
  }
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Sets the hook directly, so unlike SetHook no off-hook event is queued.
  d.channels[channel].off_hook = true;
  const int32_t handle = d.next_handle++;
  QueueLocked(d, channel, kEvDialFinished, handle, 0, digits,
              static_cast<uint32_t>(std::strlen(digits)) * 20);
  return handle;
}

std::vector<std::string> CallLogEntries(uint32_t channel) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  std::vector<std::string> entries;
  // Walks from the back because call_log is stored newest last.
  for (auto it = d.call_log.rbegin(); it != d.call_log.rend(); ++it) {
    if (it->first == channel) entries.push_back(it->second);
  }
  return entries;
}

int32_t StorageRead(int32_t seek, const char* password, char* buffer, uint32_t size) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // The password is checked before the arguments, so a wrong password wins over a bad seek; with
  // no password set, any password passes.
  if (!d.storage_password.empty() && d.storage_password != (password ? password : "")) {
    return kErrPassword;
  }
  if (buffer == nullptr || seek < 0 || seek >= kStorageSize) return kErrBadArgument;
  // Reads are cut at the end of storage: seek 65530 with size 100 gives 6 bytes. No zero byte is
  // added.
  const uint32_t count = std::min<uint32_t>(size, kStorageSize - seek);
  std::memcpy(buffer, d.storage.data() + seek, count);
  return static_cast<int32_t>(count);
}

int32_t StorageWrite(int32_t seek, const char* password, const char* text) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  if (!d.storage_password.empty() && d.storage_password != (password ? password : "")) {
    return kErrPassword;
  }
  if (text == nullptr || seek < 0 || seek >= kStorageSize) return kErrBadArgument;
  const size_t length = std::strlen(text);
  // Unlike reads, a write that would run past the end is refused whole rather than cut, and the
  // text's zero byte is not stored.
  if (length > static_cast<size_t>(kStorageSize - seek)) return kErrBadArgument;
  std::memcpy(d.storage.data() + seek, text, length);
  return static_cast<int32_t>(length);
}

int32_t StorageSetPassword(const char* old_password, const char* new_password) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  if (!d.storage_password.empty() && d.storage_password != (old_password ? old_password : "")) {
    return kErrPassword;
  }
  // A null or empty new password removes the protection.
  d.storage_password = new_password ? new_password : "";
  return 1;
}

void PostEvent(uint32_t channel, int32_t type, int32_t handle, int32_t result, std::string data,
               uint32_t delay_ms) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  QueueLocked(d, channel, type, handle, result, std::move(data), delay_ms);
}

void AddCallLogEntry(uint32_t channel, const std::string& number) {
  // The stamp is formatted in local time before the lock is taken.
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Keeps the newest 20 entries across all channels together, not per channel.
  if (d.call_log.size() >= kMaxCallLogEntries) d.call_log.erase(d.call_log.begin());
  d.call_log.emplace_back(channel, gb::kIncoming + " " + number + " " + stamp);
}

void SetHook(uint32_t channel, bool off_hook) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // No event when the hook state does not change.
  if (d.channels[channel].off_hook == off_hook) return;
  d.channels[channel].off_hook = off_hook;
  // Hanging up stops any recording first, so its stop event is queued before the hang-up event
  // and, by the tie rule in EventThread, delivered first.
  if (!off_hook) StopRecordingLocked(d, channel);
  QueueLocked(d, channel, off_hook ? kEvOffHook : kEvHangUp, 0, 0, "", 0);
}

void SetOverride(const std::string& name, const Override& override) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Replaces any earlier override for the same name whole.
  d.overrides[name] = override;
}

Override GetOverride(const std::string& name) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  auto it = d.overrides.find(name);
  return it == d.overrides.end() ? Override{} : it->second;
}

std::vector<std::string> RecordedCalls(const std::string& name_filter) {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  std::vector<std::string> calls;
  for (const auto& call : d.recorded_calls) {
    // Matches the whole first word exactly, so "ZHT_Play" does not match "ZHT_PlayFile"; an empty
    // filter returns every call.
    if (name_filter.empty() || call.compare(0, call.find(' '), name_filter) == 0) {
      calls.push_back(call);
    }
  }
  return calls;
}

void ClearRecordedCallsAndOverrides() {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // Device state, call log and storage are left as they are.
  d.recorded_calls.clear();
  d.overrides.clear();
}

std::string StateText() {
  Device& d = TheDevice();
  std::lock_guard lock(d.mutex);
  // One "open" line, then one line per channel; a channel that is not recording shows recording 0.
  std::string text = std::string("open ") + (d.open ? "1" : "0") + "\n";
  for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
    const Channel& c = d.channels[ch];
    text += "channel " + std::to_string(ch) + " callback " + (c.callback ? "1" : "0") + " hook " +
            (c.off_hook ? "off" : "on") + " recording " +
            std::to_string(c.recording.file ? c.recording.handle : 0) + " conference " +
            std::to_string(c.conference) + "\n";
  }
  return text;
}

}  // namespace zhtsim
