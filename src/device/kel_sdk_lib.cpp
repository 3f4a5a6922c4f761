/*
 * Binds each device entry point by converting its arguments into platform words and passing them
 * to Call. Texts go through StringToINT8Ptr, caller buffers through bytes2uintptr, and channels
 * are sign-widened. Call looks up the named entry point through MyDLL and invokes it with
 * platform::CallEntryPoint; a DeviceLibraryError from a failed load or lookup propagates out of
 * every wrapper. OpenDevice and CloseDevice also keep the open flag in the event ring through
 * MarkDeviceOpened and TakeDeviceOpen. PlayFile and PlayMultiFile replace host names with numeric
 * addresses first.
 */
#include "device/kel_sdk_lib.h"

#include <initializer_list>
#include <vector>

#include "device/device_library.h"
#include "device/play_address.h"
#include "events/event_ring.h"
#include "platform/dynamic_library.h"
#include "service/trace.h"

namespace vbx {
namespace {

using platform::Word;

// StringToINT8Ptr: a text travels as a pointer to its own zero-terminated
// copy, kept alive until the entry point returns; an empty text or one that
// holds a zero byte travels as a null pointer.
class StringToINT8Ptr {
 public:
  // For example, "a\0b" leaves copy_ empty, so word() yields a null pointer instead of a truncated
  // text.
  explicit StringToINT8Ptr(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos) return;
    copy_.assign(text.begin(), text.end());
    copy_.push_back('\0');
  }
  // The pointer stays valid only while this object lives. Each wrapper keeps the object as a local
  // until Call returns.
  Word word() const { return copy_.empty() ? 0 : reinterpret_cast<Word>(copy_.data()); }

 private:
  std::vector<char> copy_;
};

// A caller's buffer travels as is; an empty one as a null pointer.
Word bytes2uintptr(ByteBuffer buffer) {
  // A non-empty span is passed as its first byte's address; the library sees no length here, so
  // sizes travel as separate words where the entry point takes one.
  return buffer.empty() ? 0 : reinterpret_cast<Word>(buffer.data());
}

// Channel and device numbers are 16-bit and widen with their sign.
Word ChannelWord(int16_t channel) { return static_cast<uint32_t>(static_cast<int32_t>(channel)); }
Word U32(uint32_t value) { return value; }
// Keeps the two's-complement bits: -1 becomes 0xFFFFFFFF, the same word ChannelWord gives for
// channel -1.
Word S32(int32_t value) { return static_cast<uint32_t>(value); }
Word Pointer(void* pointer) { return reinterpret_cast<Word>(pointer); }

// The entry point is looked up by name on every call, and nothing is cached here. The word list
// lives until CallEntryPoint returns.
int32_t Call(const char* name, std::initializer_list<Word> words) {
  void* entry = MyDLL().EntryPoint(name);
  return platform::CallEntryPoint(entry, std::span<const Word>(words.begin(), words.size()));
}

}  // namespace

// Only constructs the MyDLL instance; the library file is loaded later, on the first entry point
// lookup.
void InitDeviceBinding() {
  TraceRaw("执行DLL初始化。。。\n");
  MyDLL();
}

int32_t ZHT_OpenDevice(uint32_t uDevType, uint32_t uValue, const std::string& /*strValue*/) {
  // The library is always given a null third word, whatever text was sent.
  const int32_t result = Call("ZHT_OpenDevice", {U32(uDevType), U32(uValue), 0});
  // Any non-zero result, negative ones included, counts as opened.
  if (result != 0) MarkDeviceOpened();
  return result;
}

int32_t ZHT_CloseDevice(uint32_t uDevType, uint32_t uValue) {
  // The flag is cleared before the library is called, so a second close returns 0 without calling
  // it, even if the first close failed.
  if (!TakeDeviceOpen()) return 0;
  return Call("ZHT_CloseDevice", {U32(uDevType), U32(uValue)});
}

int32_t ZHT_DevInfo(int16_t nChannelID, uint32_t uDevInfoType) {
  return Call("ZHT_DevInfo", {ChannelWord(nChannelID), U32(uDevInfoType)});
}

int32_t ZHT_SetParam(int16_t nChannelID, uint32_t uParamType, int32_t nValue) {
  return Call("ZHT_SetParam", {ChannelWord(nChannelID), U32(uParamType), S32(nValue)});
}

int32_t ZHT_GetParam(int16_t nChannelID, uint32_t uParamType) {
  return Call("ZHT_GetParam", {ChannelWord(nChannelID), U32(uParamType)});
}

int32_t ZHT_SetDevCtrl(int16_t nChannelID, uint32_t uCtrlType, int32_t nValue) {
  return Call("ZHT_SetDevCtrl", {ChannelWord(nChannelID), U32(uCtrlType), S32(nValue)});
}

int32_t ZHT_GetDevCtrl(int16_t nChannelID, uint32_t uCtrlType, int32_t /*nValue*/) {
  return Call("ZHT_GetDevCtrl", {ChannelWord(nChannelID), U32(uCtrlType)});
}

int32_t ZHT_PlayFile(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                     const std::string& pValue) {
  // The resolved address may differ from pValue. DNS blocks while a name is resolved.
  const StringToINT8Ptr address(DNS(pValue));
  return Call("ZHT_PlayFile", {ChannelWord(nChannelID), U32(uPlayType), S32(nValue), S32(nValueEx),
                               address.word()});
}

int32_t ZHT_PlayMultiFile(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                          const std::string& pValue) {
  // Each '|'-separated address is resolved separately, and the separators are kept.
  const StringToINT8Ptr addresses(MulURLDNS(pValue));
  return Call("ZHT_PlayMultiFile", {ChannelWord(nChannelID), U32(uPlayType), S32(nValue),
                                    S32(nValueEx), addresses.word()});
}

int32_t ZHT_PlayString(int16_t nChannelID, uint32_t uPlayType, int32_t nValue, int32_t nValueEx,
                       const std::string& pValue) {
  const StringToINT8Ptr text(pValue);
  return Call("ZHT_PlayString",
              {ChannelWord(nChannelID), U32(uPlayType), S32(nValue), S32(nValueEx), text.word()});
}

int32_t ZHT_RecordFile(int16_t nChannelID, uint32_t uRecordType, int32_t nValue, int32_t nValueEx,
                       ByteBuffer pValue) {
  return Call("ZHT_RecordFile", {ChannelWord(nChannelID), U32(uRecordType), S32(nValue),
                                 S32(nValueEx), bytes2uintptr(pValue)});
}

int32_t ZHT_Conference(int16_t nChannelID, int32_t nConfID, uint32_t uConfType, int32_t nValue,
                       ByteBuffer pValue) {
  return Call("ZHT_Conference", {ChannelWord(nChannelID), S32(nConfID), U32(uConfType), S32(nValue),
                                 bytes2uintptr(pValue)});
}

int32_t ZHT_Event(int16_t nChannelID, int32_t uEventType, int32_t nValue, void* ptrFun,
                  void* pOutValue, int32_t nBufSize) {
  constexpr int32_t kRegisterCallback = 32;
  // Any other type returns before MyDLL is touched, so the library is not loaded for it.
  if (uEventType != kRegisterCallback) return -1;
  // The callback and output pointers are passed on as they are; the library calls the callback
  // later with its own arguments.
  return Call("ZHT_Event", {ChannelWord(nChannelID), S32(kRegisterCallback), S32(nValue),
                            Pointer(ptrFun), Pointer(pOutValue), S32(nBufSize)});
}

int32_t ZHT_General(int16_t nChannelID, uint32_t uGeneralType, int32_t nValue,
                    const std::string& pValue) {
  const StringToINT8Ptr text(pValue);
  return Call("ZHT_General",
              {ChannelWord(nChannelID), U32(uGeneralType), S32(nValue), text.word()});
}

int32_t ZHT_CallLog(int16_t nChannelID, uint32_t uLogType, ByteBuffer pValue, int32_t nValue) {
  return Call("ZHT_CallLog",
              {ChannelWord(nChannelID), U32(uLogType), bytes2uintptr(pValue), S32(nValue)});
}

int32_t ZHT_Storage(int16_t nDevID, uint32_t uOPType, int32_t nSeek, const std::string& pPwd,
                    ByteBuffer pPValue, uint32_t nBufSize) {
  // An empty password reaches the library as a null pointer.
  const StringToINT8Ptr password(pPwd);
  return Call("ZHT_Storage", {ChannelWord(nDevID), U32(uOPType), S32(nSeek), password.word(),
                              bytes2uintptr(pPValue), U32(nBufSize)});
}

int32_t ZHT_Tool(uint32_t uToolType, int32_t nValue, const std::string& pInValue,
                 const std::string& pInValueEx, ByteBuffer pOutValue, int32_t lBufSize) {
  const StringToINT8Ptr in(pInValue);
  const StringToINT8Ptr in_ex(pInValueEx);
  // ZHT_Tool has no channel, so its first word is the tool type.
  return Call("ZHT_Tool", {U32(uToolType), S32(nValue), in.word(), in_ex.word(),
                           bytes2uintptr(pOutValue), S32(lBufSize)});
}

}  // namespace vbx
