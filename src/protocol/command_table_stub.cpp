// Placeholder until the command table lands; replaced by its real files.
#include "protocol/command_table.h"

namespace vbx {
CommandOutcome RunCommand(std::string_view, const Para&, int32_t) { return int32_t{0}; }
}  // namespace vbx
