#pragma once
// The event ring, the device callback / event poster and the device-open flag.
//
// mLock guards EventList, WriteEvtID, ReadEvtID and DeviceOpend. It is held
// only to store an event, advance a counter, or make an event's JSON: never
// across a device call, a network write or a sleep, and never together with
// the WebSocket connection lock.

#include <cstdint>
#include <optional>
#include <string>

namespace vbx {

inline constexpr int kEventRingSize = 10240;

struct retEVENT {
  int16_t Ch = 0;
  int32_t E_type = 0;
  int32_t E_handle = 0;
  int32_t L_result = 0;
  std::string E_data;  // raw bytes as posted (GB2312 for device events)
};

// The device callback and the one way to post an event. Stores the event in
// slot WriteEvtID % kEventRingSize, traces it, and pushes its JSON to the
// current WebSocket connection (after releasing mLock). `pData` is null or
// zero-terminated; `pDataEx`, `dwUserData` and `lParam` are not kept.
// Safe on any thread, also while a request is inside a device call. Returns 1.
int32_t ProcEventCallback(int16_t uChannelID, uint32_t dwUserData, int32_t lType, int32_t lHandle,
                          int32_t lResult, int32_t lParam, const char* pData, const char* pDataEx);

// Registers ProcEventCallback with the device library for channels 0, 1, 2
// (ZHT_Event type 32, nValue 0, no out-buffer), ignoring the results; the
// callback address is the same for every registration. May throw
// DeviceLibraryError.
void SetCallback();

// Under mLock: DeviceOpend = true and both counters back to 0.
void MarkDeviceOpened();

// Under mLock: returns DeviceOpend and clears it.
bool TakeDeviceOpen();

// Long-poll fetch: under mLock, when ReadEvtID < WriteEvtID, returns the JSON
// of slot ReadEvtID % kEventRingSize and advances ReadEvtID; else nullopt.
// Event JSON: {"ch":C,"e_type":T,"e_handle":H,"l_result":R,"e_data":"..."},
// e_data converted from GB2312 to UTF-8 and escaped as in replies. Slots are
// overwritten in turn whatever ReadEvtID is: after an overrun a fetch returns
// whatever its slot holds by then.
std::optional<std::string> FetchNextEvent();

// Under mLock: the two counters, for diagnostics and tests.
struct EventCounters {
  uint64_t WriteEvtID = 0;
  uint64_t ReadEvtID = 0;
};
EventCounters GetEventCounters();

}  // namespace vbx
