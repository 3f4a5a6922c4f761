/*
 * Builds the bytes of a multipart form and hands each piece to a caller-supplied sink as it is
 * made, with no buffering of its own. NewBoundary makes the delimiter text, and the Create methods
 * open parts through StartPart. Write passes body bytes straight through, and Close ends the form.
 * The calls must come in that order for the output to be a complete form.
 */
#include "upload/multipart_writer.h"

#include <openssl/rand.h>

#include <array>

namespace vbx {

bool NewBoundary(std::string* boundary) {
  // The 30 random bytes become 60 hex digits, two per byte, high nibble first.
  std::array<unsigned char, 30> random{};
  boundary->clear();
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char byte : random) {
    *boundary += kHex[byte >> 4];
    *boundary += kHex[byte & 0x0f];
  }
  return true;
}

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

MultipartWriter::MultipartWriter(std::string boundary, FormSink sink)
    : boundary_(std::move(boundary)), sink_(std::move(sink)) {}

bool MultipartWriter::StartPart(const std::string& headers, std::string* error) {
  // Only the first delimiter lacks the leading CR LF; every later one also ends the body of the
  // previous part.
  std::string bytes = started_ ? "\r\n--" : "--";
  started_ = true;
  bytes += boundary_;
  bytes += "\r\n";
  bytes += headers;
  // This CR LF after the part's own header lines makes the blank line that separates the headers
  // from the body.
  bytes += "\r\n";
  return sink_(bytes, error);
}

bool MultipartWriter::CreateFormField(std::string_view name, std::string* error) {
  return StartPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(name) + "\"\r\n",
                   error);
}

bool MultipartWriter::CreateFormFile(std::string_view field_name, std::string_view filename,
                                     std::string* error) {
  return StartPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(field_name) +
                       "\"; filename=\"" + EscapeQuotes(filename) +
                       "\"\r\nContent-Type: application/octet-stream\r\n",
                   error);
}

bool MultipartWriter::Write(std::string_view bytes, std::string* error) {
  return sink_(bytes, error);
}

bool MultipartWriter::Close(std::string* error) {
  return sink_("\r\n--" + boundary_ + "--\r\n", error);
}

std::string FormContentType(std::string_view boundary) {
  return "multipart/form-data; boundary=" + std::string(boundary);
}

}  // namespace vbx
