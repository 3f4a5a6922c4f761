/*
 * Turns a negative upload result into its UTF-8 message and posts it, converted to GB2312, as the
 * not-confirmed event of that upload.
 */
#include "upload/upload_fail.h"

#include <string>

#include "events/event_ring.h"
#include "protocol/gbk.h"
#include "protocol/result_codes.h"

namespace vbx {

std::string_view UploadFailMessage(int32_t result) {
  if (result == kResultRefused) return "参数解析失败";
  if (result == kResultReplyUnwritable) return "返回结果序列化失败";
  if (result == kResultBadUploadAddress) return "网址格式不合法";
  if (result == kUploadFileOpenFailed) return "文件打开失败";
  // Any code below -5000 that none of the exact matches above took gets the log-file message.
  if (result < -5000) return "错误详情查看日志文件";
  return "未知错误";
}

void postUploadFail(int32_t myUploadID, int32_t result) {
  std::string message = UTF8toGB2312(UploadFailMessage(result));
  ProcEventCallback(0, 200, kEventUploadNotConfirmed, myUploadID, result, 0, message.c_str(),
                    nullptr);
}

}  // namespace vbx
