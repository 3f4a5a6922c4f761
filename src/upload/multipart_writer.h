#pragma once
// A multipart/form-data writer (RFC 7578) that produces exactly the bytes the
// upload servers expect: the first delimiter is "--B\r\n", every later one
// "\r\n--B\r\n", the closing one "\r\n--B--\r\n"; a field part carries only
// its Content-Disposition header, the file part also
// "Content-Type: application/octet-stream". Hand-written because the form is
// streamed through a pipe as it is made and libcurl's mime API neither
// streams an unknown-length form in these exact bytes nor escapes names so.

#include <functional>
#include <string>
#include <string_view>

namespace vbx {

// Where the form's bytes go; returns false with `error` set on failure.
using FormSink = std::function<bool(std::string_view bytes, std::string* error)>;

// A new boundary: 60 lower-case hex digits of 30 bytes from OpenSSL's
// RAND_bytes. Returns false (and leaves `boundary` empty) when the random
// source fails.
bool NewBoundary(std::string* boundary);

// Doubles each backslash and puts a backslash before each double quote.
std::string EscapeQuotes(std::string_view text);

// The request's content type: "multipart/form-data; boundary=" + boundary.
std::string FormContentType(std::string_view boundary);

// Not thread-safe; used by one producer at a time.
class MultipartWriter {
 public:
  MultipartWriter(std::string boundary, FormSink sink);

  // Starts a field part named `name` (delimiter + headers + blank line, one write).
  bool CreateFormField(std::string_view name, std::string* error);

  // Starts the file part; `filename` is written whole (paths included).
  bool CreateFormFile(std::string_view field_name, std::string_view filename, std::string* error);

  // Writes body bytes of the current part.
  bool Write(std::string_view bytes, std::string* error);

  // Writes the closing delimiter.
  bool Close(std::string* error);

 private:
  bool StartPart(const std::string& headers, std::string* error);

  std::string boundary_;
  FormSink sink_;
  bool started_ = false;  // a part was started: later delimiters begin with CR LF
};

}  // namespace vbx
