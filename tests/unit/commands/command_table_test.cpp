// The command table: the words each act hands the device library, the
// Storage buffer rule, out-buffer replies and the acts that call nothing.
#include "protocol/command_table.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "act_cases.h"
#include "device/kel_sdk_lib.h"
#include "protocol/result_codes.h"

namespace vbx {
namespace {

using testing::ActCase;
using testing::kActCases;
using testing::kRegister;
using testing::Sim;

// as_object throws when the text parses to something other than a JSON object, so every para in
// the cases must be an object.
Para ParsePara(const char* json) { return boost::json::parse(json).as_object(); }

// CommandOutcome holds either a bare int32 result or a finished JSON reply string; both are turned
// into text so that tests compare one string.
std::string Outcome(const CommandOutcome& outcome) {
  if (const auto* number = std::get_if<int32_t>(&outcome)) return std::to_string(*number);
  return std::get<std::string>(outcome);
}

// SetUp clears the simulator's record and forced results first, so the calls compared below come
// only from this case's RunCommand.
class Acts : public ::testing::TestWithParam<ActCase> {
 protected:
  void SetUp() override {
    Sim("clear");
    for (const auto& command : testing::ForcedResults()) Sim(command);
  }
  // Clears again so that a later suite in the same process starts from an empty record.
  void TearDown() override { Sim("clear"); }
};

TEST_P(Acts, HandTheLibraryTheirWords) {
  // The tokenid 1 is arbitrary here; only the recorded calls are checked.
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

// Without a fill the out buffer stays zeroed, so outbuf is empty while result carries the forced
// -2.
TEST_F(Replies, UntouchedOutBufferIsEmpty) {
  Sim("result ZHT_CallLog -2");
  EXPECT_EQ(Outcome(RunCommand("ZHT_CallLog", ParsePara("{}"), 4)),
            R"({"result":-2,"outbuf":"","tokenid":4})");
}

// Write mode (b 3) answers with its own text as outbuf.
TEST_F(Replies, StorageWriteEchoesItsText) {
  Sim("result ZHT_Storage 0");
  EXPECT_EQ(Outcome(RunCommand("ZHT_Storage", ParsePara(R"({"b":3,"e":"abc"})"), 2)),
            R"({"result":0,"outbuf":"abc","tokenid":2})");
}

// One byte over kStorageMaxRead gets kResultStorageTooLarge and an empty outbuf before any library
// call is made.
TEST_F(Replies, StorageReadAboveTheBoundCallsNothing) {
  const std::string para = R"({"b":1,"f":)" + std::to_string(kStorageMaxRead + 1) + "}";
  EXPECT_EQ(
      Outcome(RunCommand("ZHT_Storage", ParsePara(para.c_str()), 2)),
      R"({"result":)" + std::to_string(kResultStorageTooLarge) + R"(,"outbuf":"","tokenid":2})");
  EXPECT_EQ(Sim("calls"), "");
}

// For query types (RecordFile b 8, Conference b 34) the buffer text replaces the number in result,
// so the forced -7 never shows.
TEST_F(Replies, QueriesAnswerWithTheBufferTextAndDropTheResult) {
  Sim("fill ZHT_RecordFile cda8b5c03020bfd5cfd0");  // 通道0 空闲
  Sim("result ZHT_RecordFile -7");
  EXPECT_EQ(Outcome(RunCommand("ZHT_RecordFile", ParsePara(R"({"b":8})"), 6)),
            R"({"result":"通道0 空闲","tokenid":6})");
  Sim("fill ZHT_Conference bbe1d2e9");  // 会议
  EXPECT_EQ(Outcome(RunCommand("ZHT_Conference", ParsePara(R"({"b":34,"c":5})"), 6)),
            R"({"result":"会议","tokenid":6})");
}

// Acts without an out buffer give back the bare number; check_ver returns 0 and calls nothing.
TEST_F(Replies, PlainActsPassTheDeviceResult) {
  Sim("result ZHT_GetParam -123");
  EXPECT_EQ(Outcome(RunCommand("ZHT_GetParam", ParsePara("{}"), 1)), "-123");
  EXPECT_EQ(Outcome(RunCommand("check_ver", ParsePara("{}"), 1)), "0");
}

// Even with an open result of 0 the three event registrations are made.
TEST_F(Replies, OpenRegistersCallbacksAlsoWhenItFails) {
  Sim("result ZHT_OpenDevice 0");
  EXPECT_EQ(Outcome(RunCommand("ZHT_OpenDevice", ParsePara("{}"), 1)), "0");
  EXPECT_EQ(Sim("calls ZHT_Event"), kRegister);
}

}  // namespace
}  // namespace vbx
