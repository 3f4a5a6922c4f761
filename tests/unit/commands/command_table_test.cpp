// The command table: the words each act hands the device library, the
// Storage buffer rule, out-buffer replies and the acts that call nothing.
#include "protocol/command_table.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../device/simulator_control.h"
#include "device/kel_sdk_lib.h"
#include "protocol/result_codes.h"

namespace vbx {
namespace {

using testing::Sim;
using testing::TextWord;

Para ParsePara(const char* json) { return boost::json::parse(json).as_object(); }

std::string Outcome(const CommandOutcome& outcome) {
  if (const auto* number = std::get_if<int32_t>(&outcome)) return std::to_string(*number);
  return std::get<std::string>(outcome);
}

struct ActCase {
  const char* name;
  const char* act;
  const char* para;
  std::string calls;  // recorded calls, one line each
};

void PrintTo(const ActCase& c, std::ostream* os) { *os << c.name; }

const std::string kRegister =
    "ZHT_Event 0 32 0 fn null 0\nZHT_Event 1 32 0 fn null 0\n"
    "ZHT_Event 2 32 0 fn null 0\n";

const ActCase kActCases[] = {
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

class Acts : public ::testing::TestWithParam<ActCase> {
 protected:
  void SetUp() override {
    Sim("clear");
    // Results are forced so that no act touches files or the box's state.
    for (const char* name : {"ZHT_OpenDevice", "ZHT_RecordFile", "ZHT_Conference", "ZHT_PlayFile",
                             "ZHT_PlayMultiFile", "ZHT_PlayString", "ZHT_General", "ZHT_Storage"}) {
      Sim(std::string("result ") + name + " 5");
    }
  }
  void TearDown() override { Sim("clear"); }
};

TEST_P(Acts, HandTheLibraryTheirWords) {
  RunCommand(GetParam().act, ParsePara(GetParam().para), 1);
  EXPECT_EQ(Sim("calls"), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(EveryAct, Acts, ::testing::ValuesIn(kActCases),
                         [](const auto& info) { return info.param.name; });

class Replies : public ::testing::Test {
 protected:
  void SetUp() override { Sim("clear"); }
  void TearDown() override { Sim("clear"); }
};

TEST_F(Replies, OutBufferKeepsInnerZeroAndConvertsGb2312) {
  Sim("fill ZHT_Tool c0b4b5e700610000");
  Sim("result ZHT_Tool 3");
  EXPECT_EQ(Outcome(RunCommand("ZHT_Tool", ParsePara(R"({"a":1})"), 9)),
            R"({"result":3,"outbuf":"来电\u0000a","tokenid":9})");
}

TEST_F(Replies, UntouchedOutBufferIsEmpty) {
  Sim("result ZHT_CallLog -2");
  EXPECT_EQ(Outcome(RunCommand("ZHT_CallLog", ParsePara("{}"), 4)),
            R"({"result":-2,"outbuf":"","tokenid":4})");
}

TEST_F(Replies, StorageWriteEchoesItsText) {
  Sim("result ZHT_Storage 0");
  EXPECT_EQ(Outcome(RunCommand("ZHT_Storage", ParsePara(R"({"b":3,"e":"abc"})"), 2)),
            R"({"result":0,"outbuf":"abc","tokenid":2})");
}

TEST_F(Replies, StorageReadAboveTheBoundCallsNothing) {
  const std::string para = R"({"b":1,"f":)" + std::to_string(kStorageMaxRead + 1) + "}";
  EXPECT_EQ(
      Outcome(RunCommand("ZHT_Storage", ParsePara(para.c_str()), 2)),
      R"({"result":)" + std::to_string(kResultStorageTooLarge) + R"(,"outbuf":"","tokenid":2})");
  EXPECT_EQ(Sim("calls"), "");
}

TEST_F(Replies, QueriesAnswerWithTheBufferTextAndDropTheResult) {
  Sim("fill ZHT_RecordFile cda8b5c03020bfd5cfd0");  // 通道0 空闲
  Sim("result ZHT_RecordFile -7");
  EXPECT_EQ(Outcome(RunCommand("ZHT_RecordFile", ParsePara(R"({"b":8})"), 6)),
            R"({"result":"通道0 空闲","tokenid":6})");
  Sim("fill ZHT_Conference bbe1d2e9");  // 会议
  EXPECT_EQ(Outcome(RunCommand("ZHT_Conference", ParsePara(R"({"b":34,"c":5})"), 6)),
            R"({"result":"会议","tokenid":6})");
}

TEST_F(Replies, PlainActsPassTheDeviceResult) {
  Sim("result ZHT_GetParam -123");
  EXPECT_EQ(Outcome(RunCommand("ZHT_GetParam", ParsePara("{}"), 1)), "-123");
  EXPECT_EQ(Outcome(RunCommand("check_ver", ParsePara("{}"), 1)), "0");
}

TEST_F(Replies, OpenRegistersCallbacksAlsoWhenItFails) {
  Sim("result ZHT_OpenDevice 0");
  EXPECT_EQ(Outcome(RunCommand("ZHT_OpenDevice", ParsePara("{}"), 1)), "0");
  EXPECT_EQ(Sim("calls ZHT_Event"), kRegister);
}

}  // namespace
}  // namespace vbx
