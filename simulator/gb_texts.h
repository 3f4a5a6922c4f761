#pragma once
// GB2312 (code page 936) texts that the simulated box writes into
// out-buffers and event data, spelled as bytes so the source stays UTF-8.

#include <string>

namespace zhtsim::gb {

inline const std::string kIncoming = "\xc0\xb4\xb5\xe7";           // 来电 incoming call
inline const std::string kChannel = "\xcd\xa8\xb5\xc0";            // 通道 channel
inline const std::string kIdle = "\xbf\xd5\xcf\xd0";               // 空闲 idle
inline const std::string kRecording = "\xc2\xbc\xd2\xf4\xd6\xd0";  // 录音中 recording
inline const std::string kConference = "\xbb\xe1\xd2\xe9";         // 会议 conference
inline const std::string kMembers = "\xb3\xc9\xd4\xb1";            // 成员 members
inline const std::string kCapacity = "\xc8\xdd\xc1\xbf";           // 容量 capacity
inline const std::string kBytes = "\xd7\xd6\xbd\xda";              // 字节 bytes
inline const std::string kSimulator = "\xc4\xa3\xc4\xe2\xc6\xf7";  // 模拟器 simulator
inline const std::string kVersion = "\xb0\xe6\xb1\xbe";            // 版本 version
inline const std::string kSerial = "\xd0\xf2\xc1\xd0\xba\xc5";     // 序列号 serial number
inline const std::string kNoRecords = "\xce\xde\xbc\xc7\xc2\xbc";  // 无记录 no records

}  // namespace zhtsim::gb
