#pragma once
// The producer side of a streamed upload: writes the form (fields, then the
// file) into the pipe while the HTTP client sends it.

#include <cstdint>
#include <string>

#include "upload/body_pipe.h"
#include "upload/form_fields.h"

namespace vbx {

// Writes one field part per key (its first value), then the file part with
// the bytes of `filePath`, and on every way out the closing delimiter and
// CloseWriter on `pipe`. Returns 0, or -5353 (a part can't be started:
// "err21:"/"err22:" log line), -11 (file can't be opened: "err23:") or -5354
// (copying failed: "err3:"). Runs on the producer thread; touches nothing
// shared except the pipe and the logger.
int32_t ProduceForm(BodyPipe& pipe, const std::string& boundary, const FormFields& fields,
                    const std::string& zdname, const std::string& filePath);

}  // namespace vbx
