// The AJAX (JSONP) endpoint of the real service, over HTTP and HTTPS.

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "harness.h"

namespace vbx::blackbox {
namespace {

class AjaxEndpoint : public ::testing::Test {
 protected:
  // Each test gets its own service on a free port with only the AJAX listener configured. Setup
  // fails, printing the service's output, when that port never accepts.
  void SetUp() override {
    port_ = FreePort();
    ConfigLayout setup;
    setup.ajax_port = port_;
    service_ = std::make_unique<Service>(ConfigOnly(MakeConfig(setup)));
    ASSERT_TRUE(service_->StartAndWaitForPorts({port_})) << service_->Stdout();
  }

  HttpResponse Get(const std::string& target) { return HttpGet(port_, target); }

  HttpResponse Send(const std::string& method, const std::string& target,
                    std::vector<std::pair<std::string, std::string>> headers = {},
                    std::string body = {}) {
    OutgoingRequest setup;
    setup.method = method;
    setup.target = target;
    setup.headers = std::move(headers);
    setup.body = std::move(body);
    return HttpRequest(port_, setup);
  }

  int port_ = 0;
  std::unique_ptr<Service> service_;
};

// These CORS and cross-origin isolation headers are expected on every 200. `allow_origin` is "*"
// for most requests and the request's Origin for a private-network preflight.
void ExpectBaseHeaders(const HttpResponse& response, const std::string& allow_origin) {
  EXPECT_EQ(response.status, 200) << response.error;
  EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), allow_origin);
  EXPECT_EQ(response.Header("Cross-Origin-Opener-Policy"), "same-origin");
  EXPECT_EQ(response.Header("Cross-Origin-Embedder-Policy"), "require-corp");
  EXPECT_EQ(response.Header("Cross-Origin-Resource-Policy"), "cross-origin");
}

void ExpectJsonpHeaders(const HttpResponse& response) {
  EXPECT_EQ(response.Header("Content-Type"), "application/javascript; charset=utf-8");
  EXPECT_EQ(response.Header("X-Content-Type-Options"), "nosniff");
}

// check_ver answers {"result":0} whatever the para holds. With no private-network request header,
// the reply has no Allow-Private-Network header.
TEST_F(AjaxEndpoint, WrapsReplyWithoutTokenidInCallback) {
  auto response = Get("/any/path?callback=cb&act=check_ver&para=" + UrlEncode(R"({"a":1})"));
  ExpectBaseHeaders(response, "*");
  ExpectJsonpHeaders(response);
  EXPECT_FALSE(response.HasHeader("Access-Control-Allow-Private-Network"));
  EXPECT_EQ(response.body, "cb({\"result\":0})\n");
}

TEST_F(AjaxEndpoint, RefusesRequestsThatAreNotEnvelopes) {
  // Each target breaks the envelope in a different way. All four must give result -1234 wrapped in
  // the callback, still with the JSONP headers.
  const char* targets[] = {
      "/?callback=cb&act=check_ver",                // no para
      "/?callback=cb&act=check_ver&para=%7B",       // malformed para
      "/?callback=cb&act=check_ver&para=%5B1%5D",   // para not an object
      "/?callback=cb&act=check%22ver&para=%7B%7D",  // quote in the act
  };
  for (const char* target : targets) {
    auto response = Get(target);
    ExpectJsonpHeaders(response);
    EXPECT_EQ(response.body, "cb({\"result\":-1234})\n") << target;
  }
}

TEST_F(AjaxEndpoint, AnswersPrivateNetworkPreflightWithoutDispatching) {
  for (std::string method : {"OPTIONS", "GET"}) {
    // Recording the stdout size before the request lets the wait and the search look only at
    // output from this request.
    size_t before = service_->Stdout().size();
    auto response = Send(
        method, "/?callback=cb&act=check_ver&para=%7B%7D",
        {{"Origin", "https://page.example"}, {"Access-Control-Request-Private-Network", "true"}});
    ExpectBaseHeaders(response, "https://page.example");
    EXPECT_EQ(response.Header("Access-Control-Allow-Private-Network"), "true");
    EXPECT_EQ(response.body, "cb\n");
    // The trace line is the callback with the method in parentheses. The searched marker must not
    // appear after `before`, which the test takes to mean the act was not dispatched.
    ASSERT_TRUE(service_->WaitForOutput("cb(" + method + ")\n", kReplyTimeout, before));
    EXPECT_EQ(service_->Stdout().find("收到JSON:", before), std::string::npos) << method;
  }
}

TEST_F(AjaxEndpoint, AnswersOtherMethodsWithCallbackAlone) {
  // OPTIONS without the private-network header, and PUT with an ordinary act.
  auto options = Send("OPTIONS", "/?callback=cb&act=check_ver", {{"Origin", "https://x"}});
  ExpectBaseHeaders(options, "*");
  EXPECT_EQ(options.body, "cb\n");
  auto put = Send("PUT", "/?callback=cb&act=check_ver&para=%7B%7D");
  ExpectBaseHeaders(put, "*");
  ExpectJsonpHeaders(put);
  EXPECT_EQ(put.body, "cb\n");
  EXPECT_TRUE(service_->WaitForOutput("cb(OPTIONS)\n"));
  EXPECT_TRUE(service_->WaitForOutput("cb(PUT)\n"));
}

TEST_F(AjaxEndpoint, CapitalGetIsAnOrdinaryAct) {
  // Only the lower-case act "get" is the long-poll, so "GET" is dispatched like any other act.
  // This POST has no form body, so the query supplies the values.
  auto response = Send("POST", "/?callback=cb&act=GET&para=%7B%7D");
  EXPECT_EQ(response.body, "cb({\"result\":0})\n");
}

TEST_F(AjaxEndpoint, AcceptsLongUrls) {
  // The URL is over 100 KB, far above Beast's 8 KiB header default and within the 1 MiB
  // kRequestHeaderLimit.
  std::string para = UrlEncode(R"({"a":")" + std::string(100000, 'x') + R"("})");
  EXPECT_EQ(Get("/?callback=cb&act=check_ver&para=" + para).body, "cb({\"result\":0})\n");
}

TEST_F(AjaxEndpoint, EmptyCallbackLeavesParenthesesFirst) {
  // A missing callback parameter reads as empty text, so the reply begins with the parenthesis.
  EXPECT_EQ(Get("/?act=check_ver&para=%7B%7D").body, "({\"result\":0})\n");
}

TEST_F(AjaxEndpoint, ReadsFormBodiesBeforeTheQuery) {
  // Body values come before the query's, so both callback and act are taken from the body here.
  auto urlencoded = Send("POST", "/?callback=query&act=nothing",
                         {{"Content-Type", "application/x-www-form-urlencoded"}},
                         "callback=body&act=check_ver&para=" + UrlEncode(R"({"a":"x y"})"));
  EXPECT_EQ(urlencoded.body, "body({\"result\":0})\n");

  std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"callback\"\r\n\r\nmp\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"para\"\r\n\r\n{}\r\n"
      "--XyZ--\r\n";
  // The multipart body has no act field, so act falls back to the query's check_ver, while
  // callback and para come from the body.
  auto form = Send("POST", "/?callback=query&act=check_ver",
                   {{"Content-Type", "multipart/form-data; boundary=XyZ"}}, multipart);
  EXPECT_EQ(form.body, "mp({\"result\":0})\n");

  // A GET body is not form data.
  auto get = Send("GET", "/?callback=query&act=check_ver&para=%7B%7D",
                  {{"Content-Type", "application/x-www-form-urlencoded"}}, "callback=body");
  EXPECT_EQ(get.body, "query({\"result\":0})\n");
}

TEST_F(AjaxEndpoint, TracesUrlWithoutStoragePassword) {
  std::string para = UrlEncode(R"({"a":0,"b":1,"c":0,"d":"s3cretPw"})");
  std::string target = "/p?callback=cb&act=ZHT_Storage&para=" + para + "&x=1";
  Get(target);
  // Waits for the traced URL prefix, then requires that the password value appears nowhere in
  // stdout.
  ASSERT_TRUE(service_->WaitForOutput("/p?callback=cb&act=ZHT_Storage&para="));
  EXPECT_EQ(service_->Stdout().find("s3cretPw"), std::string::npos);
  // Other acts are traced exactly as received.
  std::string plain = "/p?callback=cb&act=check_ver&para=" + para;
  Get(plain);
  // The trailing line feed makes the match cover the whole traced URL, so nothing was cut from it.
  EXPECT_TRUE(service_->WaitForOutput(plain + "\n"));
}

// The long-poll branch: act "get" with no event waiting, answered on time-out.
TEST_F(AjaxEndpoint, LongPollTimesOutWithCallbackAlone) {
  struct Case {
    const char* timeout;
    std::chrono::milliseconds at_least;
  } cases[] = {{"1500", 500ms}, {"1000", 1000ms}, {"1001", 0ms}, {"0", 0ms}, {"-5", 0ms}};
  for (auto const& c : cases) {
    auto start = std::chrono::steady_clock::now();
    auto response = Get(std::string("/?callback=cb&act=get&timeout=") + c.timeout);
    auto waited = std::chrono::steady_clock::now() - start;
    ExpectBaseHeaders(response, "*");
    ExpectJsonpHeaders(response);
    EXPECT_EQ(response.body, "cb\n") << c.timeout;
    EXPECT_GE(waited, c.at_least) << c.timeout;
  }
  // A PUT with act "get" is a long-poll too.
  size_t before = service_->Stdout().size();
  EXPECT_EQ(Send("PUT", "/?callback=pp&act=get&timeout=-5").body, "pp\n");
  // Starting the search one byte before `before` takes in the line feed that ended earlier output,
  // so "pp" must stand as a whole trace line.
  EXPECT_TRUE(service_->WaitForOutput("\npp\n", kReplyTimeout, before - 1));
}

TEST_F(AjaxEndpoint, LongPollWithUnreadableTimeoutWaitsTheDefault) {
  // 29 s by default: none of these may be answered within 1.5 s.
  for (const char* timeout : {"", "1x", "1.5", "%201"}) {
    OutgoingRequest setup;
    setup.target = std::string("/?callback=cb&act=get&timeout=") + timeout;
    setup.timeout = 1500ms;
    EXPECT_EQ(HttpRequest(port_, setup).status, 0) << timeout;
  }
}

// Without a device library every device act raises a fault, which the
// recovery guard turns into a log line and an empty answer.
TEST(AjaxRecoveryGuard, AnswersEmptyWhenTheDeviceLibraryIsMissing) {
  int port = FreePort();
  ConfigLayout setup;
  setup.ajax_port = port;
  Service::Options options = ConfigOnly(MakeConfig(setup));
  // Leaving the simulator uncopied is what leaves this service without a device library.
  options.copy_simulator = false;
  Service service(std::move(options));
  ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout();
  auto response = HttpGet(port, "/?callback=cb&act=ZHT_DevInfo&para=%7B%22a%22%3A0%7D");
  ExpectBaseHeaders(response, "*");
  EXPECT_EQ(response.body, "");
  // The recovered reply is written with jsonp false, so no Content-Type is added, while the CORS
  // headers set before dispatch remain.
  EXPECT_FALSE(response.HasHeader("Content-Type"));
  EXPECT_TRUE(service.WaitForOutput("recover...: "));
  // The fault line must reach the log file as well as stdout.
  EXPECT_NE(service.LogFile().find("recover...: "), std::string::npos);
  // The service goes on serving.
  EXPECT_EQ(HttpGet(port, "/?callback=cb&act=check_ver&para=%7B%7D").body, "cb({\"result\":0})\n");
}

class AjaxOverTls : public ::testing::Test {};

TEST_F(AjaxOverTls, ServesEveryTlsVersion) {
  int port = FreePort();
  // Naming the directory after the port keeps test processes that use different ports from sharing
  // certificate files.
  auto cert_dir = std::filesystem::temp_directory_path() / ("vbx-cert-" + std::to_string(port));
  std::filesystem::create_directories(cert_dir);
  ASSERT_TRUE(WriteSelfSignedPair(cert_dir / "c.crt", cert_dir / "c.pem"));
  ConfigLayout setup;
  setup.ajax_port = port;
  setup.ajax_tls = true;
  setup.ajax_cert = (cert_dir / "c.crt").string();
  setup.ajax_key = (cert_dir / "c.pem").string();
  Service service(ConfigOnly(MakeConfig(setup)));
  ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout();
  // All four versions must succeed, in line with the server's minimum of TLS 1.0, maximum of TLS
  // 1.3 and security level 0.
  for (int version : {TLS1_VERSION, TLS1_1_VERSION, TLS1_2_VERSION, TLS1_3_VERSION}) {
    OutgoingRequest request;
    request.target = "/?callback=cb&act=check_ver&para=%7B%7D";
    request.tls = true;
    request.tls_version = version;
    auto response = HttpRequest(port, request);
    EXPECT_EQ(response.status, 200) << std::hex << version << " " << response.error;
    EXPECT_EQ(response.body, "cb({\"result\":0})\n");
  }
  // A client that is not speaking TLS is logged as a failed handshake.
  EXPECT_EQ(HttpGet(port, "/").status, 0);
  EXPECT_TRUE(service.WaitForOutput("http: TLS handshake error from 127.0.0.1:"));
  std::filesystem::remove_all(cert_dir);
}

}  // namespace
}  // namespace vbx::blackbox
