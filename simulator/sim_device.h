#pragma once
// The simulated voice box behind the exports: three channels, an event thread,
// the record of every call's argument words, and the test overrides.
// Everything here is guarded by one mutex inside sim_device.cpp; the event
// callback and override delays run without it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zhtvbxhw.h"

namespace zhtsim {

inline constexpr int kChannelCount = 3;
inline constexpr int32_t kStorageSize = 64 * 1024;

// Results of failed calls.
inline constexpr int32_t kErrBadArgument = -1;
inline constexpr int32_t kErrNotFound = -2;
inline constexpr int32_t kErrBadChannel = -3;
inline constexpr int32_t kErrNotOpen = -4;
inline constexpr int32_t kErrPassword = -5;
inline constexpr int32_t kErrBusy = -6;
inline constexpr int32_t kErrIo = -7;

// Event types posted through the registered callback.
inline constexpr int32_t kEvRing = 1;  // data: caller number
inline constexpr int32_t kEvOffHook = 2;
inline constexpr int32_t kEvHangUp = 3;
inline constexpr int32_t kEvDtmf = 4;           // data: one digit
inline constexpr int32_t kEvPlayFinished = 5;   // handle: play handle
inline constexpr int32_t kEvRecordStarted = 6;  // handle: record handle, data: path
inline constexpr int32_t kEvRecordStopped = 7;  // result: milliseconds, data: path
inline constexpr int32_t kEvChannelReady = 8;   // after registration
inline constexpr int32_t kEvConference = 9;     // handle: conference, result: 1 join, 0 leave
inline constexpr int32_t kEvDialFinished = 10;  // data: the dialled digits
inline constexpr int32_t kEventRegister = 32;   // ZHT_Event type that registers a callback

// One argument word in the call record: numbers in unsigned decimal, pointers
// as "null" or "@" and the hex bytes up to and including the first zero byte
// (at most `max_bytes` bytes are read).
std::string NumberWord(uint32_t word);
std::string PointerWord(const void* pointer, uint32_t max_bytes = 4096);

// What a test made an entry point do instead of its own work.
struct Override {
  uint32_t block_ms = 0;
  std::optional<int32_t> result;
  std::optional<std::string> fill;  // bytes for the out-buffer
};

// Records one call and returns the entry point's override, after sleeping for
// its block time (without holding any lock).
Override BeginCall(const char* name, const std::vector<std::string>& words);

// Writes an override's fill bytes into an out-buffer of `size` bytes.
void ApplyFill(const Override& override, char* buffer, int64_t size);

// Device operations (the exports' own work).
int32_t OpenDevice();
int32_t CloseDevice();
bool IsOpen();
bool ValidChannel(uint32_t channel);
int32_t RegisterCallback(uint32_t channel, int32_t user_data, ZhtEventCallback callback);
int32_t DevInfo(uint32_t channel, uint32_t type);
int32_t SetParam(uint32_t channel, uint32_t type, int32_t value);
int32_t GetParam(uint32_t channel, uint32_t type);
int32_t SetDevCtrl(uint32_t channel, uint32_t type, int32_t value);
int32_t GetDevCtrl(uint32_t channel, uint32_t type);
int32_t Play(uint32_t channel, const std::vector<std::string>& sources, int32_t duration_ms);
int32_t RecordStart(uint32_t channel, const char* path);
int32_t RecordStop(uint32_t channel);
std::string RecordStatus(uint32_t channel);  // GB2312
int32_t ConferenceJoin(uint32_t channel, uint32_t conference);
int32_t ConferenceLeave(uint32_t channel);
std::string ConferenceStatus(uint32_t conference);  // GB2312
int32_t Dial(uint32_t channel, const char* digits);
std::vector<std::string> CallLogEntries(uint32_t channel);  // GB2312, newest first
int32_t StorageRead(int32_t seek, const char* password, char* buffer, uint32_t size);
int32_t StorageWrite(int32_t seek, const char* password, const char* text);
int32_t StorageSetPassword(const char* old_password, const char* new_password);

// Queues an event for the event thread, `delay_ms` from now. Dropped while
// the device is closed or the channel has no callback at delivery time.
void PostEvent(uint32_t channel, int32_t type, int32_t handle, int32_t result, std::string data,
               uint32_t delay_ms = 0);

// Control side.
void AddCallLogEntry(uint32_t channel, const std::string& number);
void SetHook(uint32_t channel, bool off_hook);
void SetOverride(const std::string& name, const Override& override);
Override GetOverride(const std::string& name);
std::vector<std::string> RecordedCalls(const std::string& name_filter);
void ClearRecordedCallsAndOverrides();
std::string StateText();

// Starts the control port once when ZHT_SIM_CONTROL_PORT is set.
void EnsureControlServer();
// Runs one control command line; false for an unknown or malformed one.
bool RunControlCommand(const std::string& line, std::string* reply);

}  // namespace zhtsim
