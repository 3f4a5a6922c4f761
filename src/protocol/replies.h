#pragma once
// Reply records and their JSON form.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vbx {

// {"result":R,"tokenid":T}; never fails for plain integers.
std::string WriteResp(int32_t result, int32_t tokenid);

// {"result":R,"outbuf":"...","tokenid":T}, the out-buffer converted from GB2312.
std::string stringFromResp(int32_t result, std::string_view outbuf_gb2312, int32_t tokenid);

// {"result":"...","tokenid":T}, the result text converted from GB2312.
std::string stringFromRespResult(std::string_view result_gb2312, int32_t tokenid);

// The bytes of `buffer` up to and including its last non-zero byte.
std::string StringTrimTailZero(std::span<const char> buffer);

// Appends `utf8` to `out` as a JSON string literal (with its quotes) by the
// reply rules: \" \\ \n \r \t; other controls, < > & U+2028 U+2029 as \u00xx
// with lower-case hex; everything else as its UTF-8 bytes. Bytes that are not
// well-formed UTF-8 are written as \ufffd, one per byte, so writing never
// fails (the fixed "can't be written" replies are never needed for text).
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace vbx
