// The WebSocket endpoint of the real service, over ws and wss.

#include <gtest/gtest.h>

#include "harness.h"

namespace vbx::blackbox {
namespace {

// Each test gets its own service, configured with only a WebSocket port chosen as free just before
// it starts.
class WebSocketEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    ConfigLayout setup;
    setup.ws_port = port_;
    service_ = std::make_unique<Service>(ConfigOnly(MakeConfig(setup)));
    // The port must be listening before any client connects; on failure the service's standard
    // output shows why.
    ASSERT_TRUE(service_->StartAndWaitForPorts({port_})) << service_->Stdout();
  }

  int port_ = 0;
  std::unique_ptr<Service> service_;
};

// The same check_ver request goes once as a text frame and once as a binary frame; each reply must
// come back in the same frame kind and echo tokenid 7 with result 0.
TEST_F(WebSocketEndpoint, AnswersEachMessageInItsOwnKind) {
  WsClient page;
  // A non-root path is accepted for the upgrade.
  ASSERT_TRUE(page.Connect(port_, false, "/any/path")) << page.Error();
  for (bool text : {true, false}) {
    ASSERT_TRUE(page.Send(R"({"act":"check_ver","para":{},"tokenid":7})", text));
    auto reply = page.Read();
    ASSERT_TRUE(reply) << page.Error();
    EXPECT_EQ(reply->data, R"({"result":0,"tokenid":7})");
    EXPECT_EQ(reply->text, text);
  }
  // Both directions are traced to the service's standard output; WaitForOutput waits for each line
  // to appear there.
  EXPECT_TRUE(service_->WaitForOutput(
      "Received back from client: {\"act\":\"check_ver\",\"para\":{},\"tokenid\":7}\n"));
  EXPECT_TRUE(service_->WaitForOutput("Sending to client: {\"result\":0,\"tokenid\":7}\n"));
}

TEST_F(WebSocketEndpoint, RefusesBadEnvelopes) {
  WsClient page;
  ASSERT_TRUE(page.Connect(port_)) << page.Error();
  // The three are text that is not JSON, an object without "para", and one whose "act" is a
  // number; each gets the same -1234 reply, with no tokenid.
  for (const char* message : {"not json", R"({"act":"check_ver"})", R"({"act":1,"para":{}})"}) {
    ASSERT_TRUE(page.Send(message));
    auto reply = page.Read();
    ASSERT_TRUE(reply) << page.Error();
    EXPECT_EQ(reply->data, R"({"result":-1234})") << message;
  }
}

TEST_F(WebSocketEndpoint, AcceptsLargeMessages) {
  WsClient page;
  ASSERT_TRUE(page.Connect(port_)) << page.Error();
  // 20 << 20 is 20,971,520 filler bytes in an unused para field, so the frame exceeds 20 MiB, yet
  // check_ver answers normally.
  std::string big =
      R"({"act":"check_ver","para":{"a":")" + std::string(20 << 20, 'x') + R"("},"tokenid":1})";
  ASSERT_TRUE(page.Send(big));
  auto reply = page.Read();
  ASSERT_TRUE(reply) << page.Error();
  EXPECT_EQ(reply->data, R"({"result":0,"tokenid":1})");
}

TEST_F(WebSocketEndpoint, NeverTracesTheStoragePassword) {
  WsClient page;
  ASSERT_TRUE(page.Connect(port_)) << page.Error();
  // Field "d" carries the storage password.
  ASSERT_TRUE(page.Send(R"({"act":"ZHT_Storage","para":{"a":0,"b":1,"c":0,"d":"pw9876"}})"));
  ASSERT_TRUE(page.Read()) << page.Error();
  // Waiting for the receive trace makes the search below run after the request line has been
  // written.
  ASSERT_TRUE(service_->WaitForOutput("Received back from client: "));
  EXPECT_EQ(service_->Stdout().find("pw9876"), std::string::npos);
}

TEST_F(WebSocketEndpoint, RefusedUpgradesAnswerTheirStatusAndTheListenerGoesOn) {
  const struct {
    const char* method;
    const char* version;  // Sec-WebSocket-Version; nullptr: no upgrade headers
    int status;
    const char* body;
  } cases[] = {
      {"GET", nullptr, 400, "Bad Request\n"},
      {"POST", "13", 405, "Method Not Allowed\n"},
      {"GET", "8", 400, "Bad Request\n"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.method) + " version " + (c.version ? c.version : "-");
    OutgoingRequest setup;
    setup.method = c.method;
    // Without a version the request is a plain GET with no upgrade headers. With one, the full
    // header set is sent, so 405 comes from the POST method and 400 from version 8.
    if (c.version) {
      setup.headers = {{"Connection", "Upgrade"},
                       {"Upgrade", "websocket"},
                       {"Sec-WebSocket-Version", c.version},
                       {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
    }
    // Recording the output length first lets WaitForOutput look only at text written after it, so
    // an earlier case's trace cannot satisfy a later one.
    const size_t from = service_->Stdout().size();
    auto response = HttpRequest(port_, setup);
    EXPECT_EQ(response.status, c.status) << name << ": " << response.error;
    EXPECT_EQ(response.body, c.body) << name;
    // Refused upgrades still carry the header that allows any origin.
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "*") << name;
    EXPECT_TRUE(service_->WaitForOutput("升级websocket连接错误: ", kReplyTimeout, from)) << name;
  }
  WsClient page;
  // An upgrade that works after the three refusals shows the listener kept serving.
  EXPECT_TRUE(page.Connect(port_)) << page.Error();
}

// Stands outside the fixture because copy_simulator must be set before the service starts.
TEST(WebSocketFault, ClosesOnlyTheConnectionWhoseRequestFailed) {
  int port = FreePort();
  ConfigLayout setup;
  setup.ws_port = port;
  Service::Options options = ConfigOnly(MakeConfig(setup));
  options.copy_simulator = false;  // device acts raise a fault
  Service service(std::move(options));
  ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout();
  WsClient failing, bystander;
  ASSERT_TRUE(failing.Connect(port)) << failing.Error();
  ASSERT_TRUE(bystander.Connect(port)) << bystander.Error();
  // The service is expected to log a panic for this request while the other connection stays
  // usable.
  ASSERT_TRUE(failing.Send(R"({"act":"ZHT_DevInfo","para":{"a":0},"tokenid":2})"));
  EXPECT_FALSE(failing.Read()) << "the connection stays open";
  EXPECT_TRUE(service.WaitForOutput("http: panic serving 127.0.0.1:"));
  // The bystander connected before the fault and still gets its own reply.
  ASSERT_TRUE(bystander.Send(R"({"act":"check_ver","para":{},"tokenid":5})"));
  auto reply = bystander.Read();
  ASSERT_TRUE(reply) << bystander.Error();
  EXPECT_EQ(reply->data, R"({"result":0,"tokenid":5})");
}

TEST(SecureWebSocket, ServesOverTls) {
  int port = FreePort();
  // The directory name carries the port, so runs on different ports do not share certificate
  // files.
  auto cert_dir = std::filesystem::temp_directory_path() / ("vbx-wss-" + std::to_string(port));
  std::filesystem::create_directories(cert_dir);
  ASSERT_TRUE(WriteSelfSignedPair(cert_dir / "c.crt", cert_dir / "c.pem"));
  ConfigLayout setup;
  setup.ws_port = port;
  setup.ws_tls = true;
  setup.ws_cert = (cert_dir / "c.crt").string();
  setup.ws_key = (cert_dir / "c.pem").string();
  Service service(ConfigOnly(MakeConfig(setup)));
  ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout();
  WsClient page;
  // The second argument requests TLS; the request then goes as a binary frame and must be answered
  // as one.
  ASSERT_TRUE(page.Connect(port, true)) << page.Error();
  ASSERT_TRUE(page.Send(R"({"act":"check_ver","para":{},"tokenid":3})", false));
  auto reply = page.Read();
  ASSERT_TRUE(reply) << page.Error();
  EXPECT_EQ(reply->data, R"({"result":0,"tokenid":3})");
  EXPECT_FALSE(reply->text);
  page.Close();
  // Removes the generated key and certificate once the client is closed.
  std::filesystem::remove_all(cert_dir);
}

}  // namespace
}  // namespace vbx::blackbox
