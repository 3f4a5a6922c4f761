// The request envelope reader and the coercions on whatever it accepts.
#include <boost/json/parse.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/coercions.h"
#include "protocol/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vbx::EnvelopeReading reading = vbx::ReadEnvelope(text);
  if (!reading.error.empty()) return 0;

  // Whatever the reader accepts is one well-formed JSON text.
  boost::json::error_code ec;
  boost::json::parse_options options;
  options.max_depth = vbx::kMaxEnvelopeDepth;
  boost::json::parse(text, ec, {}, options);
  if (ec) std::abort();

  if (!reading.envelope.Para) return 0;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    const boost::json::value* value = vbx::ParaMember(*reading.envelope.Para, name);
    vbx::getInt(value);
    vbx::getString(value);
    vbx::getOriginString(value);
  }
  return 0;
}
