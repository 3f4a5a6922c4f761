#include "upload/form_producer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_access.h"
#include "protocol/result_codes.h"
#include "service/trace.h"
#include "upload/multipart_writer.h"

namespace vbx {
namespace {

// Big enough that the hand-over per piece costs nothing beside the network
// send, small enough to keep an upload's memory flat.
constexpr size_t kCopyPieceSize = 256 * 1024;

int32_t WriteParts(MultipartWriter& writer, const FormFields& fields, const std::string& zdname,
                   const std::string& filePath, std::FILE** file) {
  std::string error;
  for (const auto& [key, values] : fields) {
    if (!writer.CreateFormField(key, &error)) {
      LogPrint("err21:" + error + "\r\n");
      return kUploadPartFailed;
    }
    // A broken pipe shows when the next part is started.
    std::string ignored;
    writer.Write(values.front(), &ignored);
  }
  if (!writer.CreateFormFile(zdname, filePath, &error)) {
    LogPrint("err22:" + error + "\r\n");
    return kUploadPartFailed;
  }
  *file = platform::OpenFile(filePath, "rb", &error);
  if (*file == nullptr) {
    LogPrint("err23:" + error + "\r\n");
    return kUploadFileOpenFailed;
  }
  std::vector<char> piece(kCopyPieceSize);
  for (;;) {
    size_t n = std::fread(piece.data(), 1, piece.size(), *file);
    if (n > 0 && !writer.Write(std::string_view(piece.data(), n), &error)) {
      LogPrint("err3:" + error + "\r\n");
      return kUploadCopyFailed;
    }
    if (n < piece.size()) {
      if (std::ferror(*file)) {
        LogPrint("err3:read " + filePath + ": " + std::strerror(errno) + "\r\n");
        return kUploadCopyFailed;
      }
      return 0;
    }
  }
}

}  // namespace

int32_t ProduceForm(BodyPipe& pipe, const std::string& boundary, const FormFields& fields,
                    const std::string& zdname, const std::string& filePath) {
  MultipartWriter writer(boundary, [&pipe](std::string_view bytes, std::string* error) {
    return pipe.Write(bytes, error);
  });
  std::FILE* file = nullptr;
  int32_t result = WriteParts(writer, fields, zdname, filePath, &file);
  if (file != nullptr) std::fclose(file);
  // The closing delimiter goes out after a failure too; its own failure
  // changes nothing (the pipe is then already broken).
  std::string ignored;
  writer.Close(&ignored);
  pipe.CloseWriter();
  return result;
}

}  // namespace vbx
