#pragma once
// Code page 936 (GBK), the only text form the device library reads and writes.

#include <string>
#include <string_view>

namespace vbx {

// UTF-8 to GBK. Any character GBK can't encode (U+FFFD and invalid UTF-8
// included) empties the whole result.
std::string UTF8toGB2312(std::string_view utf8);

// GBK to UTF-8; never fails: undecodable bytes become U+FFFD.
std::string GB2312toUTF8(std::string_view gbk);

}  // namespace vbx
