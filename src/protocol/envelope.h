#pragma once
// Reading the request envelope {"act":...,"tokenid":...,"para":{...}}: JSON
// text only, no device call, so it can be fuzzed on its own.

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vbx {

// The request envelope. Member names "act", "tokenid" and "para" are matched
// without regard to ASCII case; other members are ignored. A member that
// appears more than once (in any spelling) takes its last value in text
// order; null gives the field its zero value. Every occurrence must have an
// allowed type, even one that a later occurrence overrides.
struct data {
  std::string Act;                          // text or null
  int32_t Tokenid = 0;                      // integer literal within int32, or null
  std::optional<boost::json::object> Para;  // object; nullopt when missing or null
};

// The outcome of reading one request text: `error` is empty on success and
// describes the failure otherwise (the envelope is then not to be used).
struct EnvelopeReading {
  data envelope;
  std::string error;
};

// Reads `text` as exactly one JSON value (white space around it allowed) that
// is an object or null. Fails on malformed JSON (including invalid UTF-8 and
// nesting deeper than kMaxEnvelopeDepth), trailing data, another top-level
// kind, or a member of a disallowed type. Numbers inside "para" are read with
// correct rounding. Never throws except std::bad_alloc.
EnvelopeReading ReadEnvelope(std::string_view text);

inline constexpr size_t kMaxEnvelopeDepth = 1000;

}  // namespace vbx
