// The GBK codec: decoding never fails and gives UTF-8; what decodes cleanly
// encodes back to the same bytes, and what encodes decodes back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/gbk.h"
#include "protocol/utf8.h"

namespace {

// True when `text` is well-formed UTF-8; sets `has_replacement` when it
// holds U+FFFD.
bool IsUtf8(std::string_view text, bool& has_replacement) {
  has_replacement = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto c = vbx::NextUtf8(text, pos);
    if (!c) return false;
    if (*c == 0xFFFD) has_replacement = true;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = vbx::GB2312toUTF8(bytes);
  bool has_replacement;
  if (!IsUtf8(utf8, has_replacement)) std::abort();
  if (!has_replacement && vbx::UTF8toGB2312(utf8) != bytes) std::abort();

  const std::string gbk = vbx::UTF8toGB2312(bytes);
  if (!gbk.empty() && vbx::GB2312toUTF8(gbk) != bytes) std::abort();
  return 0;
}
