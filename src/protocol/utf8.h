#pragma once
// Strict UTF-8 reading and writing, shared by the GBK codec and the JSON writer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vbx {

// Reads the character at `pos` and moves `pos` past it. Returns nullopt (and
// leaves `pos`) for anything but well-formed UTF-8: stray continuation
// bytes, truncated sequences, overlong forms, surrogates, values > U+10FFFF.
// REQUIRES: pos < text.size().
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of `c` (c <= U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace vbx
