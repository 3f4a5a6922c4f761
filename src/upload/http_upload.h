#pragma once
// The plain-HTTP upload over the process's shared HTTP client.

#include <cstdint>
#include <string>

namespace vbx {

// Streams the WAV file at `filePath` (UTF-8) as a multipart form with the
// address's query fields to `filePostURL` and posts the outcome event.
// Returns myUploadID (confirmed, event 50), 0 (not confirmed, event 51; or
// unreadable answer, no event), -14 (not ".wav"), -1238 (address can't be
// parsed), -11, -5353, -5354 (producer) or -5356 (POST failed: "err:" line).
// Blocks the calling thread; safe to call from several threads at once.
//
// The shared client keeps connections for reuse (idle at most 90 s, at most
// 100 of them), connects within 30 s, speaks HTTP/1.1, uses the proxy of
// HTTP_PROXY/http_proxy (HTTPS_PROXY for https after a redirect) unless
// NO_PROXY/no_proxy exempts the host or the host is the local machine, and
// follows up to 10 redirects (301/302/303 by a GET; 307/308 are final).
int32_t postFormDataWithSingleFile(int32_t myUploadID, const std::string& filePostURL,
                                   const std::string& filePath, const std::string& zdname,
                                   int32_t remove);

}  // namespace vbx
