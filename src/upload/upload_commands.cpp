#include "upload/upload_commands.h"

#include <atomic>
#include <string>

#include "protocol/coercions.h"
#include "protocol/result_codes.h"
#include "upload/http_upload.h"
#include "upload/tls_upload.h"
#include "upload/upload_fail.h"

namespace vbx {
namespace {

// The last upload id handed out; the first act after start takes 201.
std::atomic<int32_t> UploadID{200};

std::string TrimSpaces(std::string text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool IsHttpsAddress(const std::string& address) {
  std::string head = address.substr(0, 10);
  for (char& c : head) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return head.find("https://") != std::string::npos;
}

// Both acts: take an id, check the address, run the chosen upload, report a
// negative result as a failure event. Every event is posted before returning.
int32_t RunUploadAct(const Para& para, std::string_view address_member,
                     std::string_view path_member, const std::string& zdname, int32_t remove) {
  std::string address = TrimSpaces(getOriginString(ParaMember(para, address_member)));
  int32_t myUploadID = UploadID.fetch_add(1) + 1;
  int32_t result;
  if (address.size() <= 10) {
    result = kResultBadUploadAddress;
  } else {
    std::string path = getOriginString(ParaMember(para, path_member));
    result = IsHttpsAddress(address)
                 ? SSL_postFormDataWithSingleFile(myUploadID, address, path, zdname, remove)
                 : postFormDataWithSingleFile(myUploadID, address, path, zdname, remove);
  }
  if (result < 0) postUploadFail(myUploadID, result);
  return result;
}

}  // namespace

int32_t ZHT_RemoteCommand(const Para& para) {
  return RunUploadAct(para, "c", "d", "filedata1", getInt(ParaMember(para, "b")));
}

int32_t UploadFileCommand(const Para& para) { return RunUploadAct(para, "a", "b", "file", 0); }

}  // namespace vbx
