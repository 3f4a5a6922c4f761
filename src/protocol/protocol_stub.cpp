// Placeholder until the dispatcher lands; replaced by its real files.
#include "protocol/dispatcher.h"
#include "protocol/gbk.h"
#include "protocol/redact.h"
#include "protocol/replies.h"
#include "protocol/coercions.h"

namespace vbx {
// Answers every request with the same fixed reply, result 0 and tokenid 0, without reading the
// request text.
std::string DealRequest(std::string_view) { return R"({"result":0,"tokenid":0})"; }
// Both conversions, and the redaction below, return their input bytes unchanged.
std::string UTF8toGB2312(std::string_view utf8) { return std::string(utf8); }
std::string GB2312toUTF8(std::string_view gbk) { return std::string(gbk); }
std::string RedactStoragePassword(std::string_view text) { return std::string(text); }
// The reply writers return "{}" whatever their arguments, and StringTrimTailZero returns an empty
// string.
std::string stringFromResp(int32_t, std::string_view, int32_t) { return "{}"; }
std::string stringFromRespResult(std::string_view, int32_t) { return "{}"; }
std::string StringTrimTailZero(std::span<const char>) { return {}; }
// These readers ignore the member: getInt gives 0 and both string readers give a single space, for
// a null pointer too.
int32_t getInt(const boost::json::value*) { return 0; }
std::string getString(const boost::json::value*) { return " "; }
std::string getOriginString(const boost::json::value*) { return " "; }
// Boost.JSON's if_contains gives a pointer to the member's value, or nullptr when `para` has no
// member of that name.
const boost::json::value* ParaMember(const boost::json::object& para, std::string_view name) {
  return para.if_contains(name);
}
}  // namespace vbx
