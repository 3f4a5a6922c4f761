// Pages drive the device: every act reaches the simulator through the real
// AJAX endpoint with the words it should, replies carry the device's text,
// recording starts are guarded, and the library's absence is survived.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "../unit/commands/act_cases.h"
#include "harness.h"

namespace vbx::blackbox {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, so the
// later substr(0, 4) on it yields "" instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Each test gets its own service with a fresh AJAX port and a simulator control port that is
// handed over through the environment. SetUp starts it with default options, and subclasses may
// start it differently.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP inside SetUp skips the test body as well, so no test in this fixture runs without
    // a built simulator.
    if (!HaveSimulator()) GTEST_SKIP() << "no device simulator built";
    Start({});
  }

  void Start(Service::Options options) {
    port_ = FreePort();
    control_port_ = FreePort();
    ConfigLayout setup;
    setup.ajax_port = port_;
    options.config_ini = MakeConfig(setup);
    // The control-port variable is appended, so environment entries the caller already put in
    // options are kept.
    for (auto& pair : SimulatorControlEnv(control_port_)) options.env.push_back(pair);
    service_ = std::make_unique<Service>(std::move(options));
    // The service's stdout is printed when a port never opens, which shows start-up errors.
    ASSERT_TRUE(service_->StartAndWaitForPorts({port_})) << service_->Stdout();
  }

  // The JSONP body of one act, "cb(" ... ")\n" taken off.
  std::string Act(const std::string& act, const std::string& para) {
    const HttpResponse response =
        HttpGet(port_, "/?callback=cb&act=" + act + "&para=" + UrlEncode(para));
    EXPECT_EQ(response.status, 200) << response.error;
    const std::string& body = response.body;
    // A body that is too short or not wrapped in the "cb(" callback is returned unchanged, so a
    // failing assertion shows the raw reply.
    if (body.size() < 5 || body.rfind("cb(", 0) != 0) return body;
    // The wrapper adds five characters, "cb(" and ")\n". For example, "cb({\"result\":1})\n" has
    // 18 characters, and substr(3, 13) gives {"result":1}.
    return body.substr(3, body.size() - 5);
  }

  // The control port opens with the library, at the first device call.
  std::string Sim(const std::string& command) {
    // The first call only loads the library. The flag keeps later Sim calls from sending this
    // extra act, which would add itself to the call log.
    if (!library_loaded_) {
      Act("ZHT_GetParam", "{}");
      library_loaded_ = true;
    }
    return SimControl(control_port_, command);
  }

  int port_ = 0;
  int control_port_ = 0;
  bool library_loaded_ = false;
  std::unique_ptr<Service> service_;
};

// Parameterized over the shared act cases. Each case gives an act, its parameter JSON, the
// expected simulator call log and a name.
class DeviceActs : public Device, public ::testing::WithParamInterface<testing::ActCase> {};

TEST_P(DeviceActs, ReachTheLibraryWithTheirWords) {
  // The log is cleared first so it holds only calls caused by this act. The forced-result commands
  // are sent next, before the act runs.
  Sim("clear");
  for (const auto& command : testing::ForcedResults()) Sim(command);
  Act(GetParam().act, GetParam().para);
  std::string expected = GetParam().calls;
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(Sim("calls"), expected);
}

// Each generated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(EveryAct, DeviceActs, ::testing::ValuesIn(testing::kActCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(Device, OutBufferRepliesShowInnerZeroAndUtf8) {
  Sim("fill ZHT_Tool c0b4b5e700610000");
  EXPECT_EQ(Act("ZHT_Tool", R"({"a":99})"), R"({"result":0,"outbuf":"来电\u0000a"})");
  Sim("clear");
  // With the fill cleared, the reply carries -1 and an empty outbuf.
  EXPECT_EQ(Act("ZHT_Tool", R"({"a":99})"), R"({"result":-1,"outbuf":""})");
  ASSERT_EQ(Act("ZHT_OpenDevice", "{}"), R"({"result":1})");
  EXPECT_EQ(Act("ZHT_RecordFile", R"({"a":1,"b":8})"), R"({"result":"通道1 空闲"})");
}

TEST_F(Device, StorageReadAboveTheBoundIsRefusedWithoutACall) {
  Sim("clear");
  // 1048577 is 2^20 + 1. The service answers -1240 itself, and the empty call log proves the
  // library was never reached.
  EXPECT_EQ(Act("ZHT_Storage", R"({"b":1,"f":1048577})"), R"({"result":-1240,"outbuf":""})");
  EXPECT_EQ(Sim("calls"), "");
}

TEST_F(Device, CloseReachesTheLibraryOnlyAfterAnOpen) {
  Sim("clear");
  // A close before any open is answered 0 without a device call. Only the close that follows the
  // open returns the library's 1.
  EXPECT_EQ(Act("ZHT_CloseDevice", "{}"), R"({"result":0})");
  EXPECT_EQ(Act("ZHT_OpenDevice", "{}"), R"({"result":1})");
  EXPECT_EQ(Act("ZHT_CloseDevice", "{}"), R"({"result":1})");
  EXPECT_EQ(Act("ZHT_CloseDevice", "{}"), R"({"result":0})");
  // The filtered log shows exactly one ZHT_CloseDevice entry, which comes from the close after the
  // open.
  EXPECT_EQ(Sim("calls ZHT_CloseDevice"), "ZHT_CloseDevice 0 0");
}

TEST_F(Device, RecordingStartsAreGuardedPerSlotForOneSecond) {
  using Clock = std::chrono::steady_clock;
  ASSERT_EQ(Act("ZHT_OpenDevice", "{}"), R"({"result":1})");
  const std::string wav = (service_->Dir() / "call.wav").string();
  const auto first_at = Clock::now();
  const std::string first = Act("ZHT_RecordFile", R"({"a":0,"b":1,"e":")" + wav + R"("})");
  // A start that succeeds returns something other than result 0. That value is reused below as the
  // handle of the running recording.
  ASSERT_NE(first, R"({"result":0})");
  // Channel 40 shares slot 0; it is answered with the running recording's handle.
  const std::string again = Act("ZHT_RecordFile", R"({"a":40,"b":1,"e":"x.wav"})");
  // The guard lasts one second. If the two requests did not land within 900 ms of each other, the
  // repeat could not be told apart from a new start, so the test skips.
  if (Clock::now() - first_at >= std::chrono::milliseconds(900)) {
    GTEST_SKIP() << "machine too slow to place two requests within one second";
  }
  EXPECT_EQ(again, first);
  EXPECT_TRUE(service_->WaitForOutput("通道 0 录音间隔小于1秒，本请求被忽视\n"));
  // The stop request is also answered with the first start's reply.
  EXPECT_EQ(Act("ZHT_RecordFile", R"({"a":0,"b":2})"), first);  // stop
  // A stopped recording leaves a file that begins with a RIFF header.
  EXPECT_EQ(ReadFile(wav).substr(0, 4), "RIFF");

  // Waits until 1.1 s after the first start so the guard window has passed.
  std::this_thread::sleep_until(first_at + std::chrono::milliseconds(1100));
  const std::string later = Act("ZHT_RecordFile", R"({"a":0,"b":1,"e":")" + wav + R"("})");
  EXPECT_NE(later, first);
  EXPECT_EQ(later.rfind(R"({"result":)", 0), 0u);
  Act("ZHT_RecordFile", R"({"a":0,"b":2})");
}

TEST_F(Device, BlockedDeviceCallDoesNotDelayOtherConnections) {
  // The simulator holds every ZHT_DevInfo call, so the thread's request stays open while the other
  // acts run.
  Sim("block ZHT_DevInfo 2000");
  std::atomic<bool> blocked_done{false};
  std::thread blocked([&] {
    Act("ZHT_DevInfo", "{}");
    blocked_done = true;
  });
  // The pause gives the blocked request time to reach the device before the other requests are
  // sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it reach the device
  EXPECT_EQ(Act("ZHT_GetParam", "{}").rfind(R"({"result":)", 0), 0u);
  EXPECT_EQ(Act("check_ver", "{}"), R"({"result":0})");
  // If the service had queued these requests behind the blocked call, the thread would already
  // have finished.
  EXPECT_FALSE(blocked_done.load()) << "the other requests waited for the blocked call";
  blocked.join();
  EXPECT_TRUE(blocked_done.load());
}

TEST_F(Device, InjectedRingReachesTheLongPoll) {
  ASSERT_EQ(Act("ZHT_OpenDevice", "{}"), R"({"result":1})");
  // The simulator raises a ring on channel 2 carrying the number given.
  ASSERT_EQ(Sim("ring 2 13800138000"), "ok");
  std::string event;
  // Other events such as channel-ready may come first. Up to 20 long-polls of up to 5000 each are
  // made until an event of type 1 shows up.
  for (int i = 0; i < 20 && event.find("\"e_type\":1,") == std::string::npos; ++i) {
    event = HttpGet(port_, "/?callback=cb&act=get&timeout=5000").body;
  }
  EXPECT_NE(event.find(R"("ch":2,"e_type":1,"e_handle":0,"l_result":0,"e_data":"13800138000")"),
            std::string::npos)
      << event;
}

// The empty SetUp lets each test start its own service with options of its own.
class MissingLibrary : public Device {
 protected:
  void SetUp() override {}
};

TEST_F(MissingLibrary, NoLibraryIsRecoveredAndALaterOneIsPickedUp) {
  if (!HaveSimulator()) GTEST_SKIP() << "no device simulator built";
  Service::Options options;
  // With no simulator copied in, the test directory holds no device library.
  options.copy_simulator = false;
  Start(std::move(options));
  // The device call fails while the library loads, and its connection ends with an empty body.
  EXPECT_EQ(HttpGet(port_, "/?callback=cb&act=ZHT_DevInfo&para=%7B%7D").body, "");
  const std::string library = DeviceLibraryName();
  // The failure is logged as a recovery, and the service keeps answering acts that need no device.
  EXPECT_TRUE(service_->WaitForOutput("recover...: Failed to load " + library + ": "));
  EXPECT_EQ(Act("check_ver", "{}"), R"({"result":0})");  // the service runs on

  // Copying the library in while the service runs shows that it is loaded at the next device call.
  std::filesystem::copy_file(SimulatorPath(), service_->Dir() / library);
  // A result of -4 comes from the library once it is loaded, because no device is open yet.
  EXPECT_EQ(Act("ZHT_DevInfo", R"({"b":1})"), R"({"result":-4})");  // the box isn't open
}

TEST_F(MissingLibrary, MissingExportIsRecovered) {
  // This variant of the simulator is a separate build, so its absence skips the test.
  if (SimulatorWithoutToolPath().empty()) GTEST_SKIP() << "no device simulator built";
  Service::Options options;
  options.copy_simulator = false;
  // The variant is written under the real library's file name, so the service loads it in place of
  // the normal library.
  options.files.push_back({DeviceLibraryName(), ReadFile(SimulatorWithoutToolPath())});
  Start(std::move(options));
  EXPECT_EQ(HttpGet(port_, "/?callback=cb&act=ZHT_Tool&para=%7B%7D").body, "");
  EXPECT_TRUE(service_->WaitForOutput("recover...: Failed to find ZHT_Tool procedure in " +
                                      DeviceLibraryName() + ": "));
  // Other device calls still reach the library after the failed lookup and are answered -4.
  EXPECT_EQ(Act("ZHT_GetParam", "{}"), R"({"result":-4})");
}

}  // namespace
}  // namespace vbx::blackbox
