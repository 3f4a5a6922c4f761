// Placeholder until the uploads land; replaced by their real files.
#include "upload/upload_commands.h"

namespace vbx {
int32_t ZHT_RemoteCommand(const Para&) { return 0; }
int32_t UploadFileCommand(const Para&) { return 0; }
}  // namespace vbx
