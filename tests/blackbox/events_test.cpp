// Events reaching pages: pushed to the newest WebSocket page, fetched by
// AJAX long-poll. Events come from upload acts with a malformed address
// (event 51, posted before the act replies) and from the device simulator.

#include <gtest/gtest.h>

#include <thread>

#include "harness.h"

namespace vbx::blackbox {
namespace {

constexpr char kUploadFailAct[] = R"({"act":"UploadFile","para":{"a":"x"},"tokenid":4})";
constexpr char kUploadFailHead[] = R"({"ch":0,"e_type":51,"e_handle":)";
constexpr char kUploadFailTail[] = R"(,"l_result":-1238,"e_data":"网址格式不合法"})";

bool IsUploadFailEvent(const std::string& json) {
  return json.starts_with(kUploadFailHead) && json.ends_with(kUploadFailTail);
}

class LiveEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ajax_port_ = FreePort();
    ws_port_ = FreePort();
    control_port_ = FreePort();
    ConfigLayout setup;
    setup.ajax_port = ajax_port_;
    setup.ws_port = ws_port_;
    Service::Options options = ConfigOnly(MakeConfig(setup));
    options.env = SimulatorControlEnv(control_port_);
    service_ = std::make_unique<Service>(std::move(options));
    ASSERT_TRUE(service_->StartAndWaitForPorts({ajax_port_, ws_port_})) << service_->Stdout();
  }

  // The body of one long-poll fetch.
  std::string Fetch(const std::string& timeout = "10000") {
    return HttpGet(ajax_port_, "/?callback=cb&act=get&timeout=" + timeout).body;
  }

  // Posts one upload-failure event through the AJAX endpoint.
  void PostUploadFailure() {
    auto reply =
        HttpGet(ajax_port_, "/?callback=u&act=UploadFile&para=" + UrlEncode(R"({"a":"x"})"));
    ASSERT_EQ(reply.body, "u({\"result\":-1238})\n");
  }

  // Connects a page and waits until it is the current connection: its first
  // reply comes only after the service has made it current.
  void ConnectPage(WsClient& page) {
    ASSERT_TRUE(page.Connect(ws_port_)) << page.Error();
    ASSERT_TRUE(page.Send(R"({"act":"check_ver","para":{},"tokenid":1})"));
    auto reply = page.Read();
    ASSERT_TRUE(reply) << page.Error();
    ASSERT_EQ(reply->data, R"({"result":0,"tokenid":1})");
  }

  int ajax_port_ = 0, ws_port_ = 0, control_port_ = 0;
  std::unique_ptr<Service> service_;
};

TEST_F(LiveEvents, PushesEventBeforeTheReplyOfTheRequestThatPostedIt) {
  WsClient page;
  ConnectPage(page);
  ASSERT_TRUE(page.Send(kUploadFailAct));
  auto first = page.Read();
  auto second = page.Read();
  ASSERT_TRUE(first && second) << page.Error();
  EXPECT_TRUE(IsUploadFailEvent(first->data)) << first->data;
  EXPECT_TRUE(first->text);
  EXPECT_EQ(second->data, R"({"result":-1238,"tokenid":4})");
}

TEST_F(LiveEvents, PushesOnlyToTheNewestPage) {
  WsClient older, newer;
  ConnectPage(older);
  ConnectPage(newer);
  PostUploadFailure();
  auto pushed = newer.Read();
  ASSERT_TRUE(pushed) << newer.Error();
  EXPECT_TRUE(IsUploadFailEvent(pushed->data)) << pushed->data;
  EXPECT_FALSE(older.Read(1000ms)) << "the older page got a push";

  // Each page still gets the replies to its own requests.
  ASSERT_TRUE(older.Send(kUploadFailAct));
  auto reply = older.Read();
  ASSERT_TRUE(reply) << older.Error();
  EXPECT_EQ(reply->data, R"({"result":-1238,"tokenid":4})");
  ASSERT_TRUE(newer.Read()) << "the event of the older page's upload goes to the newer page";

  // The newest page gone: pushes fail, the older page still gets none.
  newer.Close();
  size_t before = service_->Stdout().size();
  PostUploadFailure();
  EXPECT_TRUE(service_->WaitForOutput("Can't send: ", kReplyTimeout, before));
  EXPECT_FALSE(older.Read(1000ms));
}

TEST_F(LiveEvents, LongPollFetchesEachEventOnceInOrder) {
  // Pushes do not consume events: both stay in the ring for the long-poll.
  PostUploadFailure();
  PostUploadFailure();
  std::string first = Fetch(), second = Fetch();
  ASSERT_TRUE(first.starts_with("cb(") && first.ends_with(")\n")) << first;
  ASSERT_TRUE(second.starts_with("cb(") && second.ends_with(")\n")) << second;
  std::string first_json = first.substr(3, first.size() - 5);
  std::string second_json = second.substr(3, second.size() - 5);
  EXPECT_TRUE(IsUploadFailEvent(first_json)) << first;
  EXPECT_TRUE(IsUploadFailEvent(second_json)) << second;
  // Upload ids grow, so the older event has the smaller handle.
  auto handle = [](const std::string& json) {
    return std::stoi(json.substr(sizeof(kUploadFailHead) - 1));
  };
  EXPECT_LT(handle(first_json), handle(second_json));
  EXPECT_EQ(Fetch("-5"), "cb\n");
  EXPECT_TRUE(service_->WaitForOutput(first.substr(0, first.size() - 1) + "\n"));
}

TEST_F(LiveEvents, WaitingLongPollGetsAnEventPostedLater) {
  std::string body;
  std::thread poll([&] { body = Fetch("20000"); });
  std::this_thread::sleep_for(300ms);  // let the fetch start waiting (not required for the result)
  PostUploadFailure();
  poll.join();
  ASSERT_TRUE(body.starts_with("cb(")) << body;
  EXPECT_TRUE(IsUploadFailEvent(body.substr(3, body.size() - 5))) << body;
}

TEST_F(LiveEvents, DeviceEventsArriveAsUtf8Json) {
  if (!HaveSimulator()) GTEST_SKIP() << "no device simulator";
  auto open = HttpGet(
      ajax_port_, "/?callback=cb&act=ZHT_OpenDevice&para=" + UrlEncode(R"({"a":0,"b":0,"c":""})"));
  ASSERT_EQ(open.body, "cb({\"result\":1})\n");
  // Registering the callback makes the simulator post "channel ready" (8) on
  // channels 0, 1 and 2; drain them before the event under test.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(Fetch().find("\"e_type\":8,"), std::string::npos);
  }
  WsClient page;
  ConnectPage(page);
  // "你好" in GB2312.
  ASSERT_EQ(SimControl(control_port_, "event 1 77 5 6 hex:c4e3bac3"), "ok");
  const std::string json = R"({"ch":1,"e_type":77,"e_handle":5,"l_result":6,"e_data":"你好"})";
  auto pushed = page.Read();
  ASSERT_TRUE(pushed) << page.Error();
  EXPECT_EQ(pushed->data, json);
  EXPECT_EQ(Fetch(), "cb(" + json + ")\n");
}

}  // namespace
}  // namespace vbx::blackbox
