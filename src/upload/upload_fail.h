#pragma once
// The failure event of an upload act.

#include <cstdint>
#include <string_view>

namespace vbx {

// The message for a negative upload result: -1234 "参数解析失败", -1235
// "返回结果序列化失败", -1238 "网址格式不合法", -11 "文件打开失败", below -5000
// "错误详情查看日志文件", anything else "未知错误" (UTF-8).
std::string_view UploadFailMessage(int32_t result);

// Posts event 51 for upload `myUploadID`: channel 0, user data 200, result
// `result`, data the message converted to GB2312.
void postUploadFail(int32_t myUploadID, int32_t result);

}  // namespace vbx
