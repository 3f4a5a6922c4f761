#pragma once
// Result numbers that the service itself produces. The device library's own
// results pass through unchanged and are not listed here.

#include <cstdint>
#include <string_view>

namespace vbx {

inline constexpr int32_t kResultRefused = -1234;              // request can't be read
inline constexpr int32_t kResultReplyUnwritable = -1235;      // resp can't be written
inline constexpr int32_t kResultTextReplyUnwritable = -1238;  // respStr/respResultStr
inline constexpr int32_t kResultBadUploadAddress = -1238;     // upload address too short
inline constexpr int32_t kResultEventUnwritable = -1239;      // event JSON can't be written

// Fixed replies: the whole reply text, without a tokenid member.
inline constexpr std::string_view kReplyRefused = R"({"result":-1234})";
inline constexpr std::string_view kReplyUnwritable = R"({"result":-1235})";
inline constexpr std::string_view kReplyTextUnwritable = R"({"result":-1238})";
inline constexpr std::string_view kReplyEventUnwritable = R"({"result":-1239})";

// Upload results.
inline constexpr int32_t kUploadNotWav = -14;
inline constexpr int32_t kUploadFileOpenFailed = -11;
inline constexpr int32_t kUploadClientCertFailed = -5332;
inline constexpr int32_t kUploadCaFileFailed = -5333;
inline constexpr int32_t kUploadPartFailed = -5353;
inline constexpr int32_t kUploadCopyFailed = -5354;
inline constexpr int32_t kUploadPostFailed = -5356;

// "ZHT_Storage" operations 1 and 2 read at most this many bytes (1 MiB, far
// above a voice box's storage, and a bound on what one request can make the
// service allocate); a larger request, or one whose buffer can't be had, is
// answered with kResultStorageTooLarge and an empty "outbuf", and calls nothing.
inline constexpr int32_t kStorageMaxRead = 1024 * 1024;
inline constexpr int32_t kResultStorageTooLarge = -1240;

// Event types that report upload outcomes.
inline constexpr int32_t kEventUploadConfirmed = 50;
inline constexpr int32_t kEventUploadNotConfirmed = 51;

}  // namespace vbx
