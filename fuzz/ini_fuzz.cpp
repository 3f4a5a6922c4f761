// The config.ini reader: any bytes parse or are refused without a fault, the
// settings drawn from them stay in range, and integers read as the C library
// reads the notations that both know.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/config_file.h"
#include "service/ini_reader.h"

namespace {

// strtoll's reading of `text` in `base` when it consumes all of it and fits
// 32 bits; the notations the two readers share must agree.
void CheckAgainstStrtoll(std::string_view whole, std::string_view body, int base, bool negative) {
  if (body.empty() || body.find_first_of(" \t\n\v\f\r+-") != std::string_view::npos) return;
  if ((base == 16 || base == 2) && body.size() >= 2 && body[0] == '0' &&
      (body[1] == 'x' || body[1] == 'X' || body[1] == 'b' || body[1] == 'B')) {
    return;  // strtoll may take a second prefix
  }
  const std::string text(body);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, base);
  const auto parsed = vbx::ParseIniInteger(whole);
  if (errno != 0 || end != text.c_str() + text.size()) {
    if (parsed && errno == 0) std::abort();
    return;
  }
  const long long signed_value = negative ? -value : value;
  const bool fits = signed_value >= INT32_MIN && signed_value <= INT32_MAX;
  if (parsed.has_value() != fits) std::abort();
  if (parsed && *parsed != signed_value) std::abort();
}

void CheckInteger(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.size() >= 2 && body[0] == '0') {
    switch (body[1]) {
      case 'x':
      case 'X':
        return CheckAgainstStrtoll(text, body.substr(2), 16, negative);
      case 'b':
      case 'B':
        return CheckAgainstStrtoll(text, body.substr(2), 2, negative);
      case 'o':
      case 'O':
        return CheckAgainstStrtoll(text, body.substr(2), 8, negative);
      default:
        return CheckAgainstStrtoll(text, body.substr(1), 8, negative);
    }
  }
  CheckAgainstStrtoll(text, body, 10, negative);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckInteger(bytes.substr(0, 40));

  const auto file = vbx::IniFile::Parse(bytes);
  if (!file) return 0;
  vbx::ConfigINI record;
  bool all_addresses = false;
  vbx::LoadSettings(&*file, record, all_addresses);
  if (record.m_Type < 0 || record.m_Type > 2) std::abort();
  for (int32_t flag : {record.m_AjaxType, record.m_WSType, record.m_UploadType, record.m_verify}) {
    if (flag != 0 && flag != 1) std::abort();
  }
  if ((record.m_AjaxType == 1) == record.m_AjaxCrtName.empty()) std::abort();
  return 0;
}
