#include "events/event_ring.h"

#include "protocol/gbk.h"
#include "protocol/replies.h"
#include "service/thread_annotations.h"
#include "service/trace.h"
#include "web/current_connection.h"

namespace vbx {
namespace {

Mutex mLock;
retEVENT EventList[kEventRingSize] GUARDED_BY(mLock);
uint64_t WriteEvtID GUARDED_BY(mLock) = 0;
uint64_t ReadEvtID GUARDED_BY(mLock) = 0;
bool DeviceOpend GUARDED_BY(mLock) = false;

size_t SlotOf(uint64_t count) { return static_cast<size_t>(count % kEventRingSize); }

// The JSON of slot `EventID`, its data converted from GB2312 to UTF-8. The
// writer can't fail, so kReplyEventUnwritable is never needed.
std::string ResponseEvent(size_t EventID) REQUIRES(mLock) {
  const retEVENT& event = EventList[EventID];
  std::string json = "{\"ch\":" + std::to_string(event.Ch);
  json += ",\"e_type\":" + std::to_string(event.E_type);
  json += ",\"e_handle\":" + std::to_string(event.E_handle);
  json += ",\"l_result\":" + std::to_string(event.L_result);
  json += ",\"e_data\":";
  AppendJsonString(json, GB2312toUTF8(event.E_data));
  json += '}';
  return json;
}

}  // namespace

int32_t ProcEventCallback(int16_t uChannelID, uint32_t /*dwUserData*/, int32_t lType,
                          int32_t lHandle, int32_t lResult, int32_t /*lParam*/, const char* pData,
                          const char* /*pDataEx*/) {
  // Copy the data and compose the trace line before taking the lock, so the
  // lock covers only the store, the count and the event's JSON.
  std::string data = pData != nullptr ? std::string(pData) : std::string();
  std::string trace = "回调了:uChannelID=" + std::to_string(uChannelID) +
                      ",lType=" + std::to_string(lType) + ",lHandle=" + std::to_string(lHandle) +
                      ",lResult=" + std::to_string(lResult) + ",pData=" + data + "\n";
  std::string json;
  {
    MutexLock lock(&mLock);
    const size_t EventID = SlotOf(WriteEvtID);
    retEVENT& slot = EventList[EventID];
    slot.Ch = uChannelID;
    slot.E_type = lType;
    slot.E_handle = lHandle;
    slot.L_result = lResult;
    slot.E_data.swap(data);  // the old contents leave with `data`, freed after the lock
    ++WriteEvtID;
    json = ResponseEvent(EventID);
  }
  TraceRaw(trace);
  PushToCurrentConnection(std::move(json));
  return 1;
}

void MarkDeviceOpened() {
  MutexLock lock(&mLock);
  DeviceOpend = true;
  WriteEvtID = 0;
  ReadEvtID = 0;
}

bool TakeDeviceOpen() {
  MutexLock lock(&mLock);
  const bool was_open = DeviceOpend;
  DeviceOpend = false;
  return was_open;
}

std::optional<std::string> FetchNextEvent() {
  MutexLock lock(&mLock);
  if (ReadEvtID >= WriteEvtID) return std::nullopt;
  std::string json = ResponseEvent(SlotOf(ReadEvtID));
  ++ReadEvtID;
  return json;
}

EventCounters GetEventCounters() {
  MutexLock lock(&mLock);
  return {WriteEvtID, ReadEvtID};
}

}  // namespace vbx
