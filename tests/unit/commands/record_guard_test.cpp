// The recording start guard: one accepted start per slot and second, on a
// clock the test controls, and the results that ignored starts answer with.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <thread>
#include <vector>

#include "../device/simulator_control.h"
#include "protocol/command_table.h"
#include "protocol/record_conference.h"

namespace vbx {
namespace {

using testing::Sim;

std::atomic<int64_t> fake_now{0};
int64_t FakeClock() { return fake_now.load(); }

class RecordGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    Sim("clear");
    Sim("result ZHT_RecordFile 11");
    // Each test starts a day after everything before it, so earlier starts
    // in the same process never fall inside its window.
    static int64_t day = 0;
    base_ = 1'800'000'000'000 + (++day) * 86'400'000;
    fake_now = base_;
    SetRecordWallClock(&FakeClock);
  }
  void TearDown() override {
    SetRecordWallClock(nullptr);
    Sim("clear");
  }

  // Runs an act at base + offset ms and returns its result number.
  int32_t At(int64_t offset, const char* para_json, const char* act = "ZHT_RecordFile") {
    fake_now = base_ + offset;
    const CommandOutcome outcome = RunCommand(act, boost::json::parse(para_json).as_object(), 1);
    return std::get<int32_t>(outcome);
  }
  size_t DeviceCalls() {
    const std::string calls = Sim("calls ZHT_RecordFile");
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n'));
  }

  int64_t base_ = 0;
};

TEST_F(RecordGuard, SecondStartWithinOneSecondIsIgnored) {
  EXPECT_EQ(At(0, R"({"a":3,"b":1,"e":"a.wav"})"), 11);
  Sim("result ZHT_RecordFile 12");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(At(999, R"({"a":3,"b":1,"e":"b.wav"})"), 11);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "通道 3 录音间隔小于1秒，本请求被忽视\n");
  EXPECT_EQ(DeviceCalls(), 1u);
  EXPECT_EQ(At(1000, R"({"a":3,"b":1,"e":"b.wav"})"), 12);
  EXPECT_EQ(DeviceCalls(), 2u);
}

TEST_F(RecordGuard, ChannelsOutsideTheTableShareSlotZero) {
  EXPECT_EQ(At(0, R"({"a":0,"b":1})"), 11);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(At(10, R"({"a":40,"b":1})"), 11);
  EXPECT_EQ(At(20, R"({"a":-1,"b":1})"), 11);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "通道 0 录音间隔小于1秒，本请求被忽视\n通道 0 录音间隔小于1秒，本请求被忽视\n");
  Sim("clear");
  Sim("result ZHT_RecordFile 13");
  EXPECT_EQ(At(1500, R"({"a":40,"b":1})"), 13);
  // The device gets the channel itself, not the slot; no "e" names one space.
  EXPECT_EQ(Sim("calls"), "ZHT_RecordFile 40 1 0 0 @2000\n");
}

TEST_F(RecordGuard, OtherTypesReplaceTheStoredResultButNotTheWindow) {
  EXPECT_EQ(At(0, R"({"a":4,"b":1})"), 11);
  Sim("result ZHT_RecordFile 22");
  EXPECT_EQ(At(100, R"({"a":4,"b":2})"), 22);
  EXPECT_EQ(At(200, R"({"a":4,"b":1})"), 22);
  EXPECT_EQ(DeviceCalls(), 2u);
}

TEST_F(RecordGuard, QueryChangesNeitherTable) {
  EXPECT_EQ(At(0, R"({"a":5,"b":1})"), 11);
  Sim("result ZHT_RecordFile -8");
  fake_now = base_ + 100;
  const CommandOutcome query =
      RunCommand("ZHT_RecordFile", boost::json::parse(R"({"a":5,"b":8})").as_object(), 1);
  EXPECT_TRUE(std::holds_alternative<std::string>(query));
  EXPECT_EQ(At(200, R"({"a":5,"b":1})"), 11);
}

TEST_F(RecordGuard, FailedStartIsStoredToo) {
  Sim("result ZHT_RecordFile -3");
  EXPECT_EQ(At(0, R"({"a":6,"b":1})"), -3);
  EXPECT_EQ(At(500, R"({"a":6,"b":1})"), -3);
}

TEST_F(RecordGuard, ClockSetBackIgnoresUntilItPassesTheLastStart) {
  EXPECT_EQ(At(0, R"({"a":7,"b":1})"), 11);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(At(-3'600'000, R"({"a":7,"b":1})"), 11);
  EXPECT_EQ(At(999, R"({"a":7,"b":1})"), 11);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(DeviceCalls(), 1u);
  Sim("result ZHT_RecordFile 14");
  EXPECT_EQ(At(1000, R"({"a":7,"b":1})"), 14);
}

TEST_F(RecordGuard, SimultaneousStartsLetExactlyOneThrough) {
  Sim("block ZHT_RecordFile 100");
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { At(0, R"({"a":8,"b":1})"); });
  for (auto& thread : threads) thread.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(DeviceCalls(), 1u);
}

}  // namespace
}  // namespace vbx
