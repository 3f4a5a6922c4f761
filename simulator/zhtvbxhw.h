#pragma once
// The device simulator's exported interface: the seventeen ZHT_ entry points
// with the same argument lists as the device library, plus ZHTSIM_Control for
// tests. Numbers are 32-bit words (channels arrive sign-widened from 16 bits),
// texts and buffers are native pointers. Every entry point returns a signed
// 32-bit result; negative results are failures (see README.md).

#include <cstdint>

// On Windows the entry points are stdcall, as the device library's are; the
// test variant built with ZHTSIM_CDECL_EXPORTS has cdecl entry points, so that
// the service's binding is shown to call both right. The event callback is
// stdcall in both.
#if defined(_WIN32)
#if defined(ZHTSIM_CDECL_EXPORTS)
#define ZHT_CALL __cdecl
#else
#define ZHT_CALL __stdcall
#endif
#define ZHT_CALLBACK __stdcall
#define ZHT_API extern "C" __declspec(dllexport)
#else
#define ZHT_CALL
#define ZHT_CALLBACK
#define ZHT_API extern "C" __attribute__((visibility("default")))
#endif

// The event callback registered with ZHT_Event type 32: eight 32-bit words,
// the channel in the low 16 bits of the first.
typedef int32_t(ZHT_CALLBACK* ZhtEventCallback)(uint32_t uChannelID, uint32_t dwUserData,
                                                int32_t lType, int32_t lHandle, int32_t lResult,
                                                int32_t lParam, const char* pData,
                                                const char* pDataEx);

ZHT_API int32_t ZHT_CALL ZHT_OpenDevice(uint32_t uDevType, uint32_t uValue, const char* strValue);
ZHT_API int32_t ZHT_CALL ZHT_CloseDevice(uint32_t uDevType, uint32_t uValue);
ZHT_API int32_t ZHT_CALL ZHT_DevInfo(uint32_t nChannelID, uint32_t uDevInfoType);
ZHT_API int32_t ZHT_CALL ZHT_SetParam(uint32_t nChannelID, uint32_t uParamType, int32_t nValue);
ZHT_API int32_t ZHT_CALL ZHT_GetParam(uint32_t nChannelID, uint32_t uParamType);
ZHT_API int32_t ZHT_CALL ZHT_SetDevCtrl(uint32_t nChannelID, uint32_t uCtrlType, int32_t nValue);
ZHT_API int32_t ZHT_CALL ZHT_GetDevCtrl(uint32_t nChannelID, uint32_t uCtrlType);
ZHT_API int32_t ZHT_CALL ZHT_PlayFile(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                      int32_t nValueEx, const char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_PlayMultiFile(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                           int32_t nValueEx, const char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_PlayString(uint32_t nChannelID, uint32_t uPlayType, int32_t nValue,
                                        int32_t nValueEx, const char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_RecordFile(uint32_t nChannelID, uint32_t uRecordType, int32_t nValue,
                                        int32_t nValueEx, char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_Conference(uint32_t nChannelID, int32_t nConfID, uint32_t uConfType,
                                        int32_t nValue, char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_Event(uint32_t nChannelID, int32_t uEventType, int32_t nValue,
                                   void* ptrFun, void* pOutValue, int32_t nBufSize);
ZHT_API int32_t ZHT_CALL ZHT_General(uint32_t nChannelID, uint32_t uGeneralType, int32_t nValue,
                                     const char* pValue);
ZHT_API int32_t ZHT_CALL ZHT_CallLog(uint32_t nChannelID, uint32_t uLogType, char* pValue,
                                     int32_t nValue);
ZHT_API int32_t ZHT_CALL ZHT_Storage(uint32_t nDevID, uint32_t uOPType, int32_t nSeek,
                                     const char* pPwd, char* pPValue, uint32_t nBufSize);
ZHT_API int32_t ZHT_CALL ZHT_Tool(uint32_t uToolType, int32_t nValue, const char* pInValue,
                                  const char* pInValueEx, char* pOutValue, int32_t lBufSize);

// Runs one control command (see README.md) and writes its reply, zero
// terminated and cut to `reply_size`, into `reply`. Returns the full length of
// the reply, or -1 for an unknown or malformed command.
ZHT_API int32_t ZHT_CALL ZHTSIM_Control(const char* command, char* reply, uint32_t reply_size);
