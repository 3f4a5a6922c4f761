// The argument words each binding function hands the device library, read
// back from the simulator's call record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/kel_sdk_lib.h"
#include "simulator_control.h"

namespace vbx {
namespace {

using testing::Sim;
using testing::TextWord;

// Has the callback signature that ZHT_Event registers; only its address matters, and the simulator
// records it as "fn".
int32_t Callback(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*) {
  return 1;
}

// call runs one binding with fixed arguments; expected is the recorded line without its newline,
// which the test adds.
struct WordsCase {
  const char* name;
  std::function<int32_t()> call;
  std::string expected;  // the recorded call line
};

class BindingWords : public ::testing::TestWithParam<WordsCase> {
 protected:
  void SetUp() override { Sim("clear"); }
};

char file_name[] = "r.wav";  // with its zero byte behind the counted five bytes
// Shared 260-byte out buffer, zeroed before every case so that the recorded "@00" does not depend
// on an earlier case.
char out_buffer[260];

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

const WordsCase kWordsCases[] = {
    {"OpenDeviceDropsText", [] { return ZHT_OpenDevice(7, 4000000000u, "abc"); },
     "ZHT_OpenDevice 7 4000000000 null"},
    {"ChannelMinusOneSetsAllBits", [] { return ZHT_DevInfo(-1, 2); }, "ZHT_DevInfo 4294967295 2"},
    {"ChannelMaxStays", [] { return ZHT_SetParam(32767, 1, -5); },
     "ZHT_SetParam 32767 1 4294967291"},
    {"ChannelMinWidens", [] { return ZHT_GetParam(-32768, 4294967295u); },
     "ZHT_GetParam 4294934528 4294967295"},
    {"SetDevCtrlThreeWords", [] { return ZHT_SetDevCtrl(1, 3, 7); }, "ZHT_SetDevCtrl 1 3 7"},
    {"GetDevCtrlDropsValue", [] { return ZHT_GetDevCtrl(2, 5, 99); }, "ZHT_GetDevCtrl 2 5"},
    {"PlayFileLocalPath", [] { return ZHT_PlayFile(0, 1, 2, 3, "C:\\a.wav"); },
     "ZHT_PlayFile 0 1 2 3 " + TextWord("C:\\a.wav")},
    {"PlayFileResolvesHost", [] { return ZHT_PlayFile(0, 1, 2, 3, "http://localhost:81/x.wav"); },
     "ZHT_PlayFile 0 1 2 3 " + TextWord("http://127.0.0.1:81/x.wav")},
    {"PlayMultiFileResolvesEachPiece",
     [] { return ZHT_PlayMultiFile(1, 0, 0, 0, "a.wav|http://localhost/b.wav"); },
     "ZHT_PlayMultiFile 1 0 0 0 " + TextWord("a.wav|http://127.0.0.1/b.wav")},
    {"PlayStringNotResolved", [] { return ZHT_PlayString(2, 9, -1, 0, "http://localhost/x"); },
     "ZHT_PlayString 2 9 4294967295 0 " + TextWord("http://localhost/x")},
    {"EmptyTextIsNull", [] { return ZHT_PlayString(0, 0, 0, 0, ""); },
     "ZHT_PlayString 0 0 0 0 null"},
    {"TextWithZeroByteIsNull", [] { return ZHT_General(0, 1, 0, std::string("1\0002", 3)); },
     "ZHT_General 0 1 0 null"},
    {"GeneralText", [] { return ZHT_General(2, 1, 5, "123"); },
     "ZHT_General 2 1 5 " + TextWord("123")},
    {"RecordFileBuffer", [] { return ZHT_RecordFile(1, 5, 6, 7, ByteBuffer(file_name, 5)); },
     "ZHT_RecordFile 1 5 6 7 " + TextWord("r.wav")},
    {"EmptyBufferIsNull", [] { return ZHT_RecordFile(1, 2, 0, 0, ByteBuffer()); },
     "ZHT_RecordFile 1 2 0 0 null"},
    {"ConferenceWords",
     [] { return ZHT_Conference(-2, -30, 4000000000u, 8, ByteBuffer(file_name, 5)); },
     "ZHT_Conference 4294967294 4294967266 4000000000 8 " + TextWord("r.wav")},
    {"EventRegistersFunction",
     [] { return ZHT_Event(1, 32, 9, reinterpret_cast<void*>(&Callback), nullptr, 0); },
     "ZHT_Event 1 32 9 fn null 0"},
    {"CallLogOutBuffer", [] { return ZHT_CallLog(0, 1, ByteBuffer(out_buffer), 260); },
     "ZHT_CallLog 0 1 @00 260"},
    {"StorageWords",
     [] { return ZHT_Storage(-1, 3, 4, "pw", ByteBuffer(file_name, 5), 4000000000u); },
     "ZHT_Storage 4294967295 3 4 " + TextWord("pw") + " " + TextWord("r.wav") + " 4000000000"},
    {"ToolTextsAndOutBuffer",
     [] { return ZHT_Tool(4000000000u, -1, "", "in", ByteBuffer(out_buffer), 260); },
     "ZHT_Tool 4000000000 4294967295 null " + TextWord("in") + " @00 260"},
};

TEST_P(BindingWords, ReachTheLibrary) {
  // Resets the out buffer because an earlier case may have let the simulator write into it.
  std::fill(std::begin(out_buffer), std::end(out_buffer), 0);
  GetParam().call();
  // Every case makes exactly one library call, so the record is one line.
  EXPECT_EQ(Sim("calls"), GetParam().expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, BindingWords, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return info.param.name; });

class BindingCalls : public ::testing::Test {
 protected:
  void SetUp() override { Sim("clear"); }
  void TearDown() override { Sim("clear"); }
};

// 3000 bytes checks that a long text reaches the library whole, with a single terminating zero
// byte.
TEST_F(BindingCalls, LongTextEndsWithOneZeroByte) {
  const std::string text(3000, 'x');
  ZHT_PlayString(0, 0, 0, 0, text);
  EXPECT_EQ(Sim("calls"), "ZHT_PlayString 0 0 0 0 " + TextWord(text) + "\n");
}

// Only registration (32) reaches the library; type 31 returns -1 at once.
TEST_F(BindingCalls, EventOtherThanRegistrationCallsNothing) {
  EXPECT_EQ(ZHT_Event(0, 31, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Sim("calls"), "");
}

// The range ends are included; INT32_MIN is written as -2147483647 - 1 because the literal
// 2147483648 does not fit in an int.
TEST_F(BindingCalls, ResultsPassUnchanged) {
  for (int32_t forced : {-77, 0, 2147483647, -2147483647 - 1}) {
    Sim("result ZHT_DevInfo " + std::to_string(forced));
    EXPECT_EQ(ZHT_DevInfo(0, 1), forced);
  }
}

// The library writes straight into the caller's vector, and all six bytes, the inner zero
// included, arrive as filled.
TEST_F(BindingCalls, OutBufferIsTheCallersOwn) {
  Sim("fill ZHT_Tool c0b4b5e70061");  // GB2312 text, an inner zero, one more byte
  std::vector<char> out(260, '\0');
  ZHT_Tool(1, 0, "", "", ByteBuffer(out), 260);
  EXPECT_EQ(std::string(out.data(), 6), std::string("\xc0\xb4\xb5\xe7\0a", 6));
}

}  // namespace
}  // namespace vbx
