/*
 * Maps each request act keyword to a handler that reads its arguments from the para object by
 * short member names, coerces them to the types the device library entry points take, and calls
 * the matching ZHT_ function. RunCommand scans the fixed table in order and returns the first
 * matching handler's outcome. That outcome is either a plain result number or a finished reply
 * text. Commands that produce output pass a zeroed buffer and build the reply with stringFromResp
 * from the result and the buffer text after StringTrimTailZero.
 */
#include "protocol/command_table.h"

#include <array>
#include <new>
#include <vector>

#include "device/kel_sdk_lib.h"
#include "events/event_ring.h"
#include "protocol/coercions.h"
#include "protocol/record_conference.h"
#include "protocol/replies.h"
#include "protocol/result_codes.h"
#include "upload/upload_commands.h"

namespace vbx {
namespace {

// Size of the zeroed output buffers for call-log and tool requests; the same number is passed as
// the buffer length argument.
constexpr size_t kOutBufferSize = 260;
constexpr int32_t kStorageDefaultRead = 1024;

// Absent members read as 0 through getInt; text members parse as strict decimals, so "12" gives 12
// and "12a" gives 0.
int32_t Int(const Para& para, const char* name) { return getInt(ParaMember(para, name)); }
// Reinterprets the int32 bit pattern, so -1 becomes 4294967295 and the out-of-range value
// INT32_MIN becomes 2147483648.
uint32_t Unsigned(const Para& para, const char* name) {
  return static_cast<uint32_t>(Int(para, name));
}
// Channel and device numbers: the low 16 bits of the integer.
int16_t Channel(const Para& para, const char* name) {
  // The cast keeps the low 16 bits: 65537 becomes 1 and 40000 becomes -25536.
  return static_cast<int16_t>(Int(para, name));
}
// getString converts text members to GB2312; numbers give their integer text, and absent or other
// members give a single space.
std::string Text(const Para& para, const char* name) { return getString(ParaMember(para, name)); }

CommandOutcome OpenDevice(const Para& p, int32_t) {
  const int32_t result = ZHT_OpenDevice(Unsigned(p, "a"), Unsigned(p, "b"), Text(p, "c"));
  // Registered after every open request, also a failed one.
  SetCallback();
  return result;
}

CommandOutcome CloseDevice(const Para& p, int32_t) {
  return ZHT_CloseDevice(Unsigned(p, "a"), Unsigned(p, "b"));
}

CommandOutcome DevInfo(const Para& p, int32_t) {
  return ZHT_DevInfo(Channel(p, "a"), Unsigned(p, "b"));
}

CommandOutcome SetParam(const Para& p, int32_t) {
  return ZHT_SetParam(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"));
}

CommandOutcome GetParam(const Para& p, int32_t) {
  return ZHT_GetParam(Channel(p, "a"), Unsigned(p, "b"));
}

CommandOutcome SetDevCtrl(const Para& p, int32_t) {
  return ZHT_SetDevCtrl(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"));
}

CommandOutcome GetDevCtrl(const Para& p, int32_t) {
  return ZHT_GetDevCtrl(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"));
}

CommandOutcome PlayFile(const Para& p, int32_t) {
  return ZHT_PlayFile(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"), Int(p, "d"), Text(p, "e"));
}

CommandOutcome PlayMultiFile(const Para& p, int32_t) {
  return ZHT_PlayMultiFile(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"), Int(p, "d"),
                           Text(p, "e"));
}

CommandOutcome PlayString(const Para& p, int32_t) {
  return ZHT_PlayString(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"), Int(p, "d"), Text(p, "e"));
}

CommandOutcome General(const Para& p, int32_t) {
  return ZHT_General(Channel(p, "a"), Unsigned(p, "b"), Int(p, "c"), Text(p, "d"));
}

CommandOutcome CallLog(const Para& p, int32_t tokenid) {
  std::vector<char> out(kOutBufferSize, '\0');
  const int32_t result = ZHT_CallLog(Channel(p, "a"), Unsigned(p, "b"), ByteBuffer(out),
                                     static_cast<int32_t>(kOutBufferSize));
  return stringFromResp(result, StringTrimTailZero(out), tokenid);
}

CommandOutcome Tool(const Para& p, int32_t tokenid) {
  std::vector<char> out(kOutBufferSize, '\0');
  const int32_t result = ZHT_Tool(Unsigned(p, "a"), Int(p, "b"), Text(p, "c"), Text(p, "d"),
                                  ByteBuffer(out), static_cast<int32_t>(kOutBufferSize));
  return stringFromResp(result, StringTrimTailZero(out), tokenid);
}

// Operations 1 and 2 read into a zeroed buffer of "f" bytes (1024 when "f" is
// below 1, refused above kStorageMaxRead); the others pass text "e" with an
// uncounted zero byte behind it and a size of 0.
CommandOutcome Storage(const Para& p, int32_t tokenid) {
  const uint32_t op = Unsigned(p, "b");
  std::vector<char> bytes;
  size_t length = 0;
  uint32_t buffer_size = 0;
  if (op == 1 || op == 2) {
    int32_t n = Int(p, "f");
    // A missing or non-positive "f", such as 0 or -5, reads as the default of 1024 bytes.
    if (n < 1) n = kStorageDefaultRead;
    if (n > kStorageMaxRead) return stringFromResp(kResultStorageTooLarge, "", tokenid);
    // An allocation failure is reported with the same too-large result as an oversized request
    // instead of letting the exception escape.
    try {
      bytes.assign(static_cast<size_t>(n), '\0');
    } catch (const std::bad_alloc&) {
      return stringFromResp(kResultStorageTooLarge, "", tokenid);
    }
    length = bytes.size();
    buffer_size = static_cast<uint32_t>(n);
  } else {
    const std::string data = Text(p, "e");
    bytes.assign(data.begin(), data.end());
    length = bytes.size();
    bytes.push_back('\0');
  }
  const ByteBuffer buffer(bytes.data(), length);
  const int32_t result =
      ZHT_Storage(Channel(p, "a"), op, Int(p, "c"), Text(p, "d"), buffer, buffer_size);
  // The reply text is read back from the same buffer, so for operations other than 1 and 2 it
  // starts from the text "e" that was passed in.
  return stringFromResp(result, StringTrimTailZero(buffer), tokenid);
}

CommandOutcome Remote(const Para& p, int32_t) { return ZHT_RemoteCommand(p); }
CommandOutcome UploadFile(const Para& p, int32_t) { return UploadFileCommand(p); }
// check_ver calls nothing and reports 0.
CommandOutcome CheckVersion(const Para&, int32_t) { return int32_t{0}; }

// One table row: the exact act keyword and the handler that serves it.
struct CommandRow {
  std::string_view act;
  CommandOutcome (*run)(const Para& para, int32_t tokenid);
};

// "ZHT_Event" is deliberately absent: only SetCallback registers callbacks.
constexpr std::array<CommandRow, 19> kCommands = {{
    {"ZHT_OpenDevice", OpenDevice},
    {"ZHT_CloseDevice", CloseDevice},
    {"ZHT_DevInfo", DevInfo},
    {"ZHT_SetParam", SetParam},
    {"ZHT_GetParam", GetParam},
    {"ZHT_SetDevCtrl", SetDevCtrl},
    {"ZHT_GetDevCtrl", GetDevCtrl},
    {"ZHT_PlayFile", PlayFile},
    {"ZHT_PlayMultiFile", PlayMultiFile},
    {"ZHT_PlayString", PlayString},
    {"ZHT_General", General},
    {"ZHT_CallLog", CallLog},
    {"ZHT_Tool", Tool},
    {"ZHT_Storage", Storage},
    {"ZHT_RecordFile", RecordFileCommand},
    {"ZHT_Conference", ConferenceCommand},
    {"ZHT_Remote", Remote},
    {"UploadFile", UploadFile},
    {"check_ver", CheckVersion},
}};

}  // namespace

CommandOutcome RunCommand(std::string_view act, const Para& para, int32_t tokenid) {
  // Linear scan of the 19 rows; keywords compare exactly, so "zht_opendevice" matches nothing and
  // yields 0.
  for (const CommandRow& row : kCommands) {
    if (row.act == act) return row.run(para, tokenid);
  }
  return int32_t{0};
}

}  // namespace vbx
