#pragma once
// The two upload acts. Each takes a new upload id, runs the upload to its end
// on the calling thread, posts every event of the upload, and returns the
// act's result (the upload id, 0, or a negative code).

#include <cstdint>

#include "protocol/command_table.h"

namespace vbx {

int32_t ZHT_RemoteCommand(const Para& para);  // act "ZHT_Remote"
int32_t UploadFileCommand(const Para& para);  // act "UploadFile"

}  // namespace vbx
