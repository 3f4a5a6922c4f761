#pragma once
// The procedure shared by the plain and the TLS upload: the ".wav" test, the
// form fields, the streamed POST through a pipe filled by a producer thread,
// the success test, the outcome event and the file's removal.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "upload/form_fields.h"

namespace vbx {

// Calls curl_global_init once per process; safe from any thread.
void EnsureCurlGlobalInit();

// How long the upload waits while no byte moves either way (the server
// neither takes body bytes nor answers) before it gives up as a failed POST
// (-5356 and the "err:" line). 120 s by default: long enough for a server
// that checks a big recording before it answers, short enough that a dead
// server frees the request. libcurl measures the rate over its last few
// seconds, so a stall ends up to about 5 s after the bound. There is no bound
// on a transfer that keeps moving. Tests shorten it.
void SetUploadStallSeconds(long seconds);
long UploadStallSeconds();

// One upload's HTTP client: a curl handle already set up with the client's
// own settings (connection sharing or TLS), the per-address settings to apply
// before each request (the proxy choice; may be empty), and the prefix of its
// failure log lines ("err:" or "SSL err:").
struct UploadClient {
  CURL* easy = nullptr;
  std::function<void(CURL* easy, const std::string& url)> prepare_request;
  std::string_view error_prefix;
};

// The ".wav" test (-14), then the address is parsed (-1238 with a log line
// made of `error_prefix` and the parser's text when it can't be), the fields
// are read from its query and the "map[...]" line is printed. 0 on success.
int32_t PrepareUploadForm(const std::string& filePostURL, const std::string& filePath,
                          std::string_view error_prefix, FormFields* fields);

// POSTs the form to `filePostURL` with `client` and handles the answer.
// Returns myUploadID (confirmed: event 50), 0 (not confirmed: event 51; or
// the answer could not be read: no event), the producer's negative code, or
// -5356 when the POST failed (no event). Blocks the calling thread; starts and
// joins exactly one producer thread.
int32_t SendUploadForm(const UploadClient& client, int32_t myUploadID,
                       const std::string& filePostURL, const std::string& filePath,
                       const std::string& zdname, int32_t remove, const FormFields& fields);

// The success test: the body, ASCII-lower-cased, holds "upload ok" or
// "result:1", or `zdname` is "file" and the body is empty.
bool IsUploadConfirmed(std::string_view body, std::string_view zdname);

}  // namespace vbx
