// The password redactor: never crashes; leaves non-storage requests alone;
// a readable storage request stays readable, with its password masked.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/coercions.h"
#include "protocol/envelope.h"
#include "protocol/redact.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Redaction runs on every input before any check, so the rule that it must not crash covers
  // unreadable inputs too.
  const std::string traced = vbx::RedactStoragePassword(text);

  const vbx::EnvelopeReading before = vbx::ReadEnvelope(text);
  if (!before.error.empty()) return 0;
  if (before.envelope.Act != "ZHT_Storage") {
    // For any act other than ZHT_Storage, the output must equal the input byte for byte.
    if (traced != text) std::abort();
    return 0;
  }
  const vbx::EnvelopeReading after = vbx::ReadEnvelope(traced);
  if (!after.error.empty()) std::abort();
  // After redaction, the act, the tokenid and the presence of para must be unchanged.
  if (after.envelope.Act != before.envelope.Act ||
      after.envelope.Tokenid != before.envelope.Tokenid ||
      after.envelope.Para.has_value() != before.envelope.Para.has_value()) {
    std::abort();
  }
  if (after.envelope.Para) {
    const boost::json::value* d = vbx::ParaMember(*after.envelope.Para, "d");
    // If a "d" member is present, it must now read as "***".
    if (d != nullptr && vbx::getOriginString(d) != "***") std::abort();
  }
  return 0;
}
