/*
 * Lists acts with their JSON para and the exact call lines the device simulator records for them,
 * so the command-table unit tests and the black-box tests through the AJAX endpoint check the same
 * expectations. A test feeds each case's act and para to the command table, then compares the
 * simulator's call record with calls, which has one newline-ended line per library call and is
 * empty for acts that call nothing. kRegister holds the three event registrations that every open
 * appends. ForcedResults gives the simulator control commands to send before the cases run.
 */
#pragma once
// The acts of the command table with the words each hands the device
// library, as the simulator records them; shared by the unit tests of the
// table and the black-box tests through the AJAX endpoint.

#include <ostream>
#include <string>
#include <vector>

#include "../device/simulator_control.h"

namespace vbx::testing {

// name becomes the test's name through PrintTo and the suite's name generator; para is the JSON
// object text passed as the act's parameters.
struct ActCase {
  const char* name;
  const char* act;
  const char* para;
  std::string calls;  // recorded calls, one line each
};

// Lets gtest print a case by its name instead of dumping its bytes.
inline void PrintTo(const ActCase& c, std::ostream* os) { *os << c.name; }

// The three ZHT_Event registrations an open adds, with first words 0, 1 and 2, each with 32 and a
// function pointer recorded as "fn".
inline const std::string kRegister =
    "ZHT_Event 0 32 0 fn null 0\nZHT_Event 1 32 0 fn null 0\n"
    "ZHT_Event 2 32 0 fn null 0\n";

// Worked values: words are unsigned 32-bit, so "b":-1 is recorded as 4294967295 and -2 as
// 4294967294, while a channel of 65537 (0x10001) keeps its low 16 bits and becomes 1. A missing
// text field is sent as one space. A missing, zero or negative Storage size "f" falls back to
// 1024, and 1048576 passes through. Storage write (b 3) passes its text and size 0, and an empty
// text passes null. Act names match exactly and case-sensitively, so "zht_devinfo" and
// "ZHT_DevInfoX" call nothing.
inline const ActCase kActCases[] = {
    {"OpenRegistersCallbacks", "ZHT_OpenDevice", R"({"a":7,"b":-1,"c":"x"})",
     "ZHT_OpenDevice 7 4294967295 null\n" + kRegister},
    {"DevInfoEmptyPara", "ZHT_DevInfo", "{}", "ZHT_DevInfo 0 0\n"},
    {"ChannelKeepsLow16Bits", "ZHT_SetParam", R"({"a":65537,"b":-1,"c":-2})",
     "ZHT_SetParam 1 4294967295 4294967294\n"},
    {"GetParam", "ZHT_GetParam", R"({"a":-1,"b":3,"c":9})", "ZHT_GetParam 4294967295 3\n"},
    {"SetDevCtrl", "ZHT_SetDevCtrl", R"({"a":1,"b":2,"c":3})", "ZHT_SetDevCtrl 1 2 3\n"},
    {"GetDevCtrlTwoWords", "ZHT_GetDevCtrl", R"({"a":1,"b":2,"c":3})", "ZHT_GetDevCtrl 1 2\n"},
    {"PlayFileMissingTextIsSpace", "ZHT_PlayFile", R"({"a":0,"b":1,"c":2,"d":3})",
     "ZHT_PlayFile 0 1 2 3 " + TextWord(" ") + "\n"},
    {"PlayMultiFile", "ZHT_PlayMultiFile", R"({"a":2,"e":"a.wav|b.wav"})",
     "ZHT_PlayMultiFile 2 0 0 0 " + TextWord("a.wav|b.wav") + "\n"},
    {"PlayStringGb2312", "ZHT_PlayString", R"({"e":"你好"})",
     "ZHT_PlayString 0 0 0 0 " + TextWord("\xc4\xe3\xba\xc3") + "\n"},
    {"General", "ZHT_General", R"({"a":2,"b":1,"c":5,"d":"123","e":"x"})",
     "ZHT_General 2 1 5 " + TextWord("123") + "\n"},
    {"CallLogOutBuffer", "ZHT_CallLog", R"({"a":1,"b":2,"c":3})", "ZHT_CallLog 1 2 @00 260\n"},
    {"ToolOutBuffer", "ZHT_Tool", R"({"a":1,"b":2,"c":"x","d":"y"})",
     "ZHT_Tool 1 2 " + TextWord("x") + " " + TextWord("y") + " @00 260\n"},
    {"StorageReadDefaultSize", "ZHT_Storage", R"({"b":1})",
     "ZHT_Storage 0 1 0 " + TextWord(" ") + " @00 1024\n"},
    {"StorageReadZeroSize", "ZHT_Storage", R"({"b":2,"f":0})",
     "ZHT_Storage 0 2 0 " + TextWord(" ") + " @00 1024\n"},
    {"StorageReadNegativeSize", "ZHT_Storage", R"({"b":1,"f":-5})",
     "ZHT_Storage 0 1 0 " + TextWord(" ") + " @00 1024\n"},
    {"StorageReadGivenSize", "ZHT_Storage", R"({"a":1,"b":2,"c":7,"d":"pw","f":16})",
     "ZHT_Storage 1 2 7 " + TextWord("pw") + " @00 16\n"},
    {"StorageReadLargestSize", "ZHT_Storage", R"({"b":1,"f":1048576})",
     "ZHT_Storage 0 1 0 " + TextWord(" ") + " @00 1048576\n"},
    {"StorageWriteText", "ZHT_Storage", R"({"b":3,"e":"abc","f":99})",
     "ZHT_Storage 0 3 0 " + TextWord(" ") + " " + TextWord("abc") + " 0\n"},
    {"StorageEmptyTextIsNoBuffer", "ZHT_Storage", R"({"b":4,"e":""})",
     "ZHT_Storage 0 4 0 " + TextWord(" ") + " null 0\n"},
    {"RecordOtherTypeNoFileName", "ZHT_RecordFile", R"({"a":3,"b":2,"c":4,"d":5,"e":"x"})",
     "ZHT_RecordFile 3 2 4 5 null\n"},
    {"RecordQuery", "ZHT_RecordFile", R"({"a":3,"b":8,"c":4,"d":5})",
     "ZHT_RecordFile 3 8 4 260 @00\n"},
    {"ConferenceQuery", "ZHT_Conference", R"({"a":1,"b":34,"c":9,"d":7})",
     "ZHT_Conference 1 34 9 260 @00\n"},
    {"ConferenceRecordFileName", "ZHT_Conference", R"({"a":1,"b":30,"c":9,"d":7,"e":"c.wav"})",
     "ZHT_Conference 1 30 9 7 " + TextWord("c.wav") + "\n"},
    {"ConferenceOtherNoBuffer", "ZHT_Conference", R"({"a":1,"b":31,"c":9,"d":7,"e":"c.wav"})",
     "ZHT_Conference 1 31 9 7 null\n"},
    {"EventActCallsNothing", "ZHT_Event", R"({"a":0,"b":32})", ""},
    {"KeywordMatchIsExact", "zht_devinfo", "{}", ""},
    {"KeywordPrefixDoesNotMatch", "ZHT_DevInfoX", "{}", ""},
    {"CheckVerCallsNothing", "check_ver", "{}", ""},
};

// Control commands that force results, so that no act touches files or the
// box's state.
inline std::vector<std::string> ForcedResults() {
  std::vector<std::string> commands;
  // These are the acts that would otherwise work on files or the device; the others run against
  // the simulator's default results.
  for (const char* name : {"ZHT_OpenDevice", "ZHT_RecordFile", "ZHT_Conference", "ZHT_PlayFile",
                           "ZHT_PlayMultiFile", "ZHT_PlayString", "ZHT_General", "ZHT_Storage"}) {
    // For example "result ZHT_Storage 5" makes every ZHT_Storage call return 5.
    commands.push_back(std::string("result ") + name + " 5");
  }
  return commands;
}

}  // namespace vbx::testing
