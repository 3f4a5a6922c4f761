// The device-open flag: which open results set it, and when a close reaches
// the library.
#include <gtest/gtest.h>

#include "device/kel_sdk_lib.h"
#include "events/event_ring.h"
#include "simulator_control.h"

namespace vbx {
namespace {

using testing::Sim;

class OpenClose : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeDeviceOpen();  // start closed, whatever ran before in this process
    Sim("clear");
    ProcEventCallback(0, 0, 77, 0, 0, 0, nullptr, nullptr);  // an unread event
  }
  void TearDown() override { Sim("clear"); }
};

TEST_F(OpenClose, CloseWhileClosedCallsNothing) {
  EXPECT_EQ(ZHT_CloseDevice(1, 2), 0);
  EXPECT_EQ(Sim("calls ZHT_CloseDevice"), "");
}

TEST_F(OpenClose, FailedOpenWithNonZeroResultCountsAsOpen) {
  Sim("result ZHT_OpenDevice -1");
  Sim("result ZHT_CloseDevice -9");
  EXPECT_EQ(ZHT_OpenDevice(0, 0, ""), -1);
  EXPECT_EQ(GetEventCounters().WriteEvtID, 0u);
  EXPECT_EQ(GetEventCounters().ReadEvtID, 0u);
  EXPECT_EQ(ZHT_CloseDevice(1, 2), -9);
  EXPECT_EQ(ZHT_CloseDevice(1, 2), 0);  // the flag stays cleared after a failed close
  EXPECT_EQ(Sim("calls ZHT_CloseDevice"), "ZHT_CloseDevice 1 2\n");
}

TEST_F(OpenClose, OpenResultZeroChangesNothing) {
  const auto before = GetEventCounters();
  Sim("result ZHT_OpenDevice 0");
  EXPECT_EQ(ZHT_OpenDevice(0, 0, ""), 0);
  EXPECT_EQ(GetEventCounters().WriteEvtID, before.WriteEvtID);
  EXPECT_EQ(ZHT_CloseDevice(1, 2), 0);
  EXPECT_EQ(Sim("calls ZHT_CloseDevice"), "");
}

}  // namespace
}  // namespace vbx
