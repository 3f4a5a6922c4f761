// The exported entry points: each records its argument words, applies the
// test overrides, and then does the simulated box's work.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gb_texts.h"
#include "sim_device.h"
#include "zhtvbxhw.h"

using namespace zhtsim;

namespace {

std::string N(uint32_t word) { return NumberWord(word); }
// Negative values are recorded as their unsigned bit pattern, so -1 appears as 4294967295.
std::string N(int32_t word) { return NumberWord(static_cast<uint32_t>(word)); }
// The byte limit is clamped to 1..4096 before it reaches PointerWord, so a zero, negative or huge
// buffer size still reads at least one and at most 4096 bytes.
std::string P(const void* pointer, int64_t max_bytes = 4096) {
  return PointerWord(pointer, static_cast<uint32_t>(std::clamp<int64_t>(max_bytes, 1, 4096)));
}

// Writes `text` and a zero byte into an out-buffer of `size` bytes, cutting
// the text to fit. Returns the text length written or kErrBadArgument.
int32_t WriteText(char* buffer, int64_t size, const std::string& text) {
  if (buffer == nullptr || size <= 0) return kErrBadArgument;
  // size is positive here, so size - 1 cannot wrap; with size 4 and "hello", three bytes are
  // copied, buffer[3] gets the zero and 3 is returned.
  const size_t count = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
  return static_cast<int32_t>(count);
}

// Channel operations need an open device and one of its channels.
int32_t CheckChannel(uint32_t channel) {
  if (!IsOpen()) return kErrNotOpen;
  if (!ValidChannel(channel)) return kErrBadChannel;
  return 0;
}

// Keeps empty pieces: "a||b" gives "a", "" and "b", and an empty text gives one empty piece. On
// the last piece end is npos, so substr takes the rest of the text.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// Channel and null checks come before splitting; a list with any empty piece is then rejected by
// Play with kErrBadArgument. The duration is fixed by the caller, not taken from the files.
int32_t PlayCall(uint32_t channel, const char* value, bool many, int32_t duration_ms) {
  if (int32_t bad = CheckChannel(channel)) return bad;
  if (value == nullptr) return kErrBadArgument;
  const std::string text(value);
  return Play(channel, many ? Split(text, '|') : std::vector<std::string>{text}, duration_ms);
}

}  // namespace

ZHT_API int32_t ZHT_CALL ZHT_OpenDevice(uint32_t uDevType, uint32_t uValue, const char* strValue) {
  // Every entry point records its call first, even while the device is closed, and an override
  // result is returned before any check of its own.
  const Override o = BeginCall("ZHT_OpenDevice", {N(uDevType), N(uValue), P(strValue)});
  if (o.result) return *o.result;
  return OpenDevice();
}

ZHT_API int32_t ZHT_CALL ZHT_CloseDevice(uint32_t uDevType, uint32_t uValue) {
  const Override o = BeginCall("ZHT_CloseDevice", {N(uDevType), N(uValue)});
  if (o.result) return *o.result;
  return CloseDevice();
}

ZHT_API int32_t ZHT_CALL ZHT_DevInfo(uint32_t nChannelID, uint32_t uDevInfoType) {
  const Override o = BeginCall("ZHT_DevInfo", {N(nChannelID), N(uDevInfoType)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  return DevInfo(nChannelID, uDevInfoType);
}

ZHT_API int32_t ZHT_CALL ZHT_SetParam(uint32_t nChannelID, uint32_t uParamType, int32_t nValue) {
  const Override o = BeginCall("ZHT_SetParam", {N(nChannelID), N(uParamType), N(nValue)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  return SetParam(nChannelID, uParamType, nValue);
}

ZHT_API int32_t ZHT_CALL ZHT_GetParam(uint32_t nChannelID, uint32_t uParamType) {
  const Override o = BeginCall("ZHT_GetParam", {N(nChannelID), N(uParamType)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  return GetParam(nChannelID, uParamType);
}

ZHT_API int32_t ZHT_CALL ZHT_SetDevCtrl(uint32_t nChannelID, uint32_t uCtrlType, int32_t nValue) {
  const Override o = BeginCall("ZHT_SetDevCtrl", {N(nChannelID), N(uCtrlType), N(nValue)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  return SetDevCtrl(nChannelID, uCtrlType, nValue);
}

ZHT_API int32_t ZHT_CALL ZHT_GetDevCtrl(uint32_t nChannelID, uint32_t uCtrlType) {
  const Override o = BeginCall("ZHT_GetDevCtrl", {N(nChannelID), N(uCtrlType)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  return GetDevCtrl(nChannelID, uCtrlType);
}

ZHT_API int32_t ZHT_CALL ZHT_PlayFile(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                      int32_t nValueEx, const char* pValue) {
  const Override o =
      BeginCall("ZHT_PlayFile", {N(nChannelID), N(uPlayType), N(nValue), N(nValueEx), P(pValue)});
  if (o.result) return *o.result;
  // A single file finishes after 300 ms and a list after 500 ms, whatever the number of files.
  return PlayCall(nChannelID, pValue, false, 300);
}

ZHT_API int32_t ZHT_CALL ZHT_PlayMultiFile(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                           int32_t nValueEx, const char* pValue) {
  const Override o = BeginCall("ZHT_PlayMultiFile",
                               {N(nChannelID), N(uPlayType), N(nValue), N(nValueEx), P(pValue)});
  if (o.result) return *o.result;
  return PlayCall(nChannelID, pValue, true, 500);
}

ZHT_API int32_t ZHT_CALL ZHT_PlayString(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                        int32_t nValueEx, const char* pValue) {
  const Override o =
      BeginCall("ZHT_PlayString", {N(nChannelID), N(uPlayType), N(nValue), N(nValueEx), P(pValue)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  // The text never reaches Play as a source, so nothing there checks it and an empty text must be
  // rejected here. The length is capped at 100 bytes, so 5 bytes give 500 ms and 250 bytes give
  // 10000 ms.
  if (pValue == nullptr || *pValue == 0) return kErrBadArgument;
  // Spoken text: about 100 ms per byte, as if read aloud.
  return Play(nChannelID, {},
              static_cast<int32_t>(std::min<size_t>(std::strlen(pValue), 100)) * 100);
}

ZHT_API int32_t ZHT_CALL ZHT_RecordFile(uint32_t nChannelID, uint32_t uRecordType, int32_t nValue,
                                        int32_t nValueEx, char* pValue) {
  // Type 8 uses pValue as an out-buffer of nValueEx bytes, so only that many bytes are recorded;
  // for the other types pValue is an input path read up to 4096 bytes.
  const int64_t shown = uRecordType == 8 ? nValueEx : 4096;
  const Override o = BeginCall(
      "ZHT_RecordFile", {N(nChannelID), N(uRecordType), N(nValue), N(nValueEx), P(pValue, shown)});
  // The fill is written before the result check, so a test can set both and get the bytes together
  // with its chosen return value.
  if (uRecordType == 8) ApplyFill(o, pValue, nValueEx);
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  switch (uRecordType) {
    case 1:
      return RecordStart(nChannelID, pValue);
    case 2:
      return RecordStop(nChannelID);
    case 8:
      // With a fill set, the status text is not written over it and 0 is returned.
      return o.fill ? 0 : WriteText(pValue, nValueEx, RecordStatus(nChannelID));
    default:
      return 0;
  }
}

ZHT_API int32_t ZHT_CALL ZHT_Conference(uint32_t nChannelID, int32_t nConfID, uint32_t uConfType,
                                        int32_t nValue, char* pValue) {
  // Type 34 is the status read into an nValue-byte out-buffer; the other types use pValue as an
  // input path or ignore it.
  const int64_t shown = nConfID == 34 ? nValue : 4096;
  const Override o = BeginCall(
      "ZHT_Conference", {N(nChannelID), N(nConfID), N(uConfType), N(nValue), P(pValue, shown)});
  if (nConfID == 34) ApplyFill(o, pValue, nValue);
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  switch (nConfID) {
    case 30:
      return RecordStart(nChannelID, pValue);
    case 31:
      // uConfType carries the conference number here and for the status text in case 34.
      return ConferenceJoin(nChannelID, uConfType);
    case 32:
      return ConferenceLeave(nChannelID);
    case 33:
      return RecordStop(nChannelID);
    case 34:
      return o.fill ? 0 : WriteText(pValue, nValue, ConferenceStatus(uConfType));
    default:
      return 0;
  }
}

ZHT_API int32_t ZHT_CALL ZHT_Event(uint32_t nChannelID, int32_t uEventType, int32_t nValue,
                                   void* ptrFun, void* pOutValue, int32_t nBufSize) {
  const Override o =
      BeginCall("ZHT_Event", {N(nChannelID), N(uEventType), N(nValue), ptrFun ? "fn" : "null",
                              P(pOutValue, nBufSize), N(nBufSize)});
  if (o.result) return *o.result;
  // Registration works before ZHT_OpenDevice, but the channel-ready event it queues is dropped
  // while the device is closed.
  if (uEventType != kEventRegister) return kErrBadArgument;
  if (!ValidChannel(nChannelID)) return kErrBadChannel;
  // A null ptrFun clears the channel's callback, after which its events are dropped at delivery.
  return RegisterCallback(nChannelID, nValue, reinterpret_cast<ZhtEventCallback>(ptrFun));
}

ZHT_API int32_t ZHT_CALL ZHT_General(uint32_t nChannelID, uint32_t uGeneralType, int32_t nValue,
                                     const char* pValue) {
  const Override o =
      BeginCall("ZHT_General", {N(nChannelID), N(uGeneralType), N(nValue), P(pValue)});
  if (o.result) return *o.result;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  switch (uGeneralType) {
    case 1:
      return Dial(nChannelID, pValue);
    case 2:  // flash: a short hang-up and pick-up
      // SetHook ignores a change to the current state, so on a channel that is on hook only the
      // pick-up happens and only an off-hook event is queued.
      SetHook(nChannelID, false);
      SetHook(nChannelID, true);
      return 1;
    default:
      return 0;
  }
}

ZHT_API int32_t ZHT_CALL ZHT_CallLog(uint32_t nChannelID, uint32_t uLogType, char* pValue,
                                     int32_t nValue) {
  const Override o =
      BeginCall("ZHT_CallLog", {N(nChannelID), N(uLogType), P(pValue, nValue), N(nValue)});
  // Applied for every log type and before the result check; with a fill set the log is never read.
  ApplyFill(o, pValue, nValue);
  if (o.result) return *o.result;
  if (o.fill) return 0;
  if (int32_t bad = CheckChannel(nChannelID)) return bad;
  std::vector<std::string> entries = CallLogEntries(nChannelID);
  if (entries.empty()) return 0;
  // Type 1 keeps only the newest entry, since CallLogEntries lists newest first.
  if (uLogType == 1) entries.resize(1);
  std::string text;
  for (const auto& entry : entries) text += (text.empty() ? "" : "\r\n") + entry;
  const int32_t written = WriteText(pValue, nValue, text);
  // Returns the number of entries, not bytes, so text cut short by a small buffer still counts
  // every entry; a null or empty buffer gives kErrBadArgument.
  return written < 0 ? written : static_cast<int32_t>(entries.size());
}

ZHT_API int32_t ZHT_CALL ZHT_Storage(uint32_t nDevID, uint32_t uOPType, int32_t nSeek,
                                     const char* pPwd, char* pPValue, uint32_t nBufSize) {
  // Types 1 and 2 read into pPValue as an out-buffer of nBufSize bytes; the other types pass it as
  // input text, recorded up to 4096 bytes.
  const bool reads = uOPType == 1 || uOPType == 2;
  const int64_t shown = reads ? static_cast<int64_t>(nBufSize) : 4096;
  const Override o = BeginCall(
      "ZHT_Storage", {N(nDevID), N(uOPType), N(nSeek), P(pPwd), P(pPValue, shown), N(nBufSize)});
  if (reads) ApplyFill(o, pPValue, nBufSize);
  if (o.result) return *o.result;
  if (o.fill && reads) return 0;
  if (!IsOpen()) return kErrNotOpen;
  // The box has one storage area, addressed as device 0.
  if (nDevID != 0) return kErrBadChannel;
  switch (uOPType) {
    case 1:
      return StorageRead(nSeek, pPwd, pPValue, nBufSize);
    case 2: {
      // Used only as a password check: with a null buffer it returns kErrBadArgument once the
      // password matches, and only kErrPassword stops the capacity reply.
      const int32_t checked = StorageRead(0, pPwd, nullptr, 0);
      if (checked == kErrPassword) return checked;
      return WriteText(pPValue, nBufSize,
                       gb::kCapacity + " " + std::to_string(kStorageSize) + " " + gb::kBytes);
    }
    case 3:
      return StorageWrite(nSeek, pPwd, pPValue);
    case 4:
      return StorageSetPassword(pPwd, pPValue);
    default:
      return kErrBadArgument;
  }
}

#ifndef ZHTSIM_WITHOUT_TOOL
ZHT_API int32_t ZHT_CALL ZHT_Tool(uint32_t uToolType, int32_t nValue, const char* pInValue,
                                  const char* pInValueEx, char* pOutValue, int32_t lBufSize) {
  const Override o = BeginCall("ZHT_Tool", {N(uToolType), N(nValue), P(pInValue), P(pInValueEx),
                                            P(pOutValue, lBufSize), N(lBufSize)});
  // The fill is written before the tool type is looked at, so even an unknown type returns 0 with
  // the fill bytes in place.
  ApplyFill(o, pOutValue, lBufSize);
  if (o.result) return *o.result;
  if (o.fill) return 0;
  switch (uToolType) {
    case 1:
      return WriteText(pOutValue, lBufSize, "ZHTSIM 1.0 " + gb::kSimulator + gb::kVersion);
    case 2:
      // Echoes both inputs joined by '|', a null input counting as empty: "a" and null give "a|".
      return WriteText(
          pOutValue, lBufSize,
          std::string(pInValue ? pInValue : "") + "|" + (pInValueEx ? pInValueEx : ""));
    case 3:
      return WriteText(pOutValue, lBufSize, gb::kSerial + " SIM-0460-0001");
    default:
      return kErrBadArgument;  // out-buffer left as it was
  }
}
#endif

ZHT_API int32_t ZHT_CALL ZHTSIM_Control(const char* command, char* reply, uint32_t reply_size) {
  std::string text;
  // Bypasses BeginCall, so control calls are neither recorded nor subject to overrides; a null
  // command runs as an empty line.
  const bool ok = RunControlCommand(command ? command : "", &text);
  if (reply != nullptr && reply_size > 0) WriteText(reply, reply_size, text);
  // The reply is written even when the command fails, cut to the buffer, while the return value is
  // the full reply length, which can exceed reply_size - 1.
  return ok ? static_cast<int32_t>(text.size()) : -1;
}
