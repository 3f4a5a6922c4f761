#pragma once
// The device library binding: one function per entry point of zhtvbxhw.dll.
// The library loads on first use (retried after a failure) and is never
// unloaded; entry points are looked up at each call. Calls are not
// serialised. Every function returns the entry point's result unchanged,
// except where noted. Texts are GB2312 bytes, passed without conversion.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vbx {

// "Failed to load <file>: <system text>" or
// "Failed to find <name> procedure in <file>: <system text>".
class DeviceLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The binding's package initialiser: writes the trace line "执行DLL初始化。。。";
// nothing is loaded yet.
void InitDeviceBinding();

// Byte buffers belong to the caller; an empty span is passed as no buffer.
using ByteBuffer = std::span<char>;

// Non-zero result: marks the device open and resets the event counters.
// The third word passed is always a null pointer.
int32_t ZHT_OpenDevice(uint32_t uDevType, uint32_t uValue, const std::string& strValue);
// Returns 0 without calling the library while the device is not open.
int32_t ZHT_CloseDevice(uint32_t uDevType, uint32_t uValue);
int32_t ZHT_DevInfo(int16_t nChannelID, uint32_t uDevInfoType);
int32_t ZHT_SetParam(int16_t nChannelID, uint32_t uParamType, int32_t nValue);
int32_t ZHT_GetParam(int16_t nChannelID, uint32_t uParamType);
int32_t ZHT_SetDevCtrl(int16_t nChannelID, uint32_t uCtrlType, int32_t nValue);
// nValue is not passed on (two words).
int32_t ZHT_GetDevCtrl(int16_t nChannelID, uint32_t uCtrlType, int32_t nValue);
// pValue resolved with DNS first.
int32_t ZHT_PlayFile(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                     const std::string& pValue);
// pValue resolved with MulURLDNS first.
int32_t ZHT_PlayMultiFile(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                          const std::string& pValue);
int32_t ZHT_PlayString(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                       const std::string& pValue);
int32_t ZHT_RecordFile(int16_t nChannelID, uint32_t uRecordType, int32_t nValue, int32_t nValueEx,
                       ByteBuffer pValue);
int32_t ZHT_Conference(int16_t nChannelID, int32_t nConfID, uint32_t uConfType, int32_t nValue,
                       ByteBuffer pValue);
// Returns -1 without loading the library unless uEventType is 32.
int32_t ZHT_Event(int16_t nChannelID, int32_t uEventType, int32_t nValue, void* ptrFun,
                  void* pOutValue, int32_t nBufSize);
int32_t ZHT_General(int16_t nChannelID, uint32_t uGeneralType, int32_t nValue,
                    const std::string& pValue);
int32_t ZHT_CallLog(int16_t nChannelID, uint32_t uLogType, ByteBuffer pValue, int32_t nValue);
int32_t ZHT_Storage(int16_t nDevID, uint32_t uOPType, int32_t nSeek, const std::string& pPwd,
                    ByteBuffer pPValue, uint32_t nBufSize);
int32_t ZHT_Tool(uint32_t uToolType, int32_t nValue, const std::string& pInValue,
                 const std::string& pInValueEx, ByteBuffer pOutValue, int32_t lBufSize);

}  // namespace vbx
