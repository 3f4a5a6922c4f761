#pragma once
// Standard output and standard error as byte sinks. Each call is one write
// of the whole text (retried on partial writes), so lines never interleave.

#include <string_view>

namespace vbx::platform {

void WriteStdout(std::string_view bytes);
void WriteStderr(std::string_view bytes);

}  // namespace vbx::platform
