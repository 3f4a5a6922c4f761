// Upload acts against the real service: the outcome event reaches a
// WebSocket page before the act's reply and an AJAX page by long-poll, and
// upload ids count from 201 in a fresh service.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <fstream>
#include <thread>

#include "harness.h"

namespace vbx::blackbox {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Answers each upload on loopback with "upload ok": reads the head and the
// chunked body up to its last chunk, then answers and closes. The uploaded
// files here are tiny and never hold the last-chunk bytes themselves.
class UploadSink {
 public:
  UploadSink() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] {
      for (;;) {
        boost::system::error_code error;
        tcp::socket socket(io_);
        acceptor_.accept(socket, error);
        if (error || stopping_) return;
        std::string request;
        asio::read_until(socket, asio::dynamic_buffer(request), "\r\n0\r\n\r\n", error);
        if (error) continue;
        asio::write(socket,
                    asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n"
                                             "Connection: close\r\n\r\nupload ok")),
                    error);
      }
    });
  }
  ~UploadSink() {
    stopping_ = true;
    // Wake the blocked accept with a connection of our own.
    boost::system::error_code ignored;
    tcp::socket poke(io_);
    poke.connect(acceptor_local_, ignored);
    thread_.join();
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_local_.port()) + "/upload?id=1";
  }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  tcp::endpoint acceptor_local_ = acceptor_.local_endpoint();
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

std::string Recording(const Service& service) {
  std::string path = (service.Dir() / "rec.wav").string();
  std::ofstream(path, std::ios::binary) << "RIFF";
  return path;
}

boost::json::value Json(const std::string& text) { return boost::json::parse(text); }

boost::json::value Event(int e_type, int handle, int result, const char* data) {
  return {
      {"ch", 0}, {"e_type", e_type}, {"e_handle", handle}, {"l_result", result}, {"e_data", data}};
}

TEST(UploadBlackbox, WebSocketPageGetsEachUploadEventBeforeTheReply) {
  UploadSink sink;
  int ws_port = FreePort();
  ConfigLayout setup;
  setup.ws_port = ws_port;
  Service service(ConfigOnly(MakeConfig(setup)));
  ASSERT_TRUE(service.StartAndWaitForPorts({ws_port}));
  WsClient ws;
  ASSERT_TRUE(ws.Connect(ws_port)) << ws.Error();

  boost::json::object act{{"act", "UploadFile"},
                          {"para", {{"a", sink.Url()}, {"b", Recording(service)}}},
                          {"tokenid", 5}};
  ASSERT_TRUE(ws.Send(boost::json::serialize(act)));
  auto first = ws.Read();
  auto second = ws.Read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Json(first->data), Event(50, 201, 1, "upload ok"));
  EXPECT_EQ(Json(second->data), Json(R"({"result":201,"tokenid":5})"));

  // A rejected address takes the next id and reports it the same way.
  ASSERT_TRUE(ws.Send(R"({"act":"ZHT_Remote","para":{"c":"http://x/"},"tokenid":6})"));
  first = ws.Read();
  second = ws.Read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Json(first->data), Event(51, 202, -1238, "网址格式不合法"));
  EXPECT_EQ(Json(second->data), Json(R"({"result":-1238,"tokenid":6})"));
}

TEST(UploadBlackbox, AjaxPageFetchesTheUploadEventByLongPoll) {
  UploadSink sink;
  int ajax_port = FreePort();
  ConfigLayout setup;
  setup.ajax_port = ajax_port;
  Service service(ConfigOnly(MakeConfig(setup)));
  ASSERT_TRUE(service.StartAndWaitForPorts({ajax_port}));

  boost::json::object para{{"c", sink.Url()}, {"d", Recording(service)}, {"b", 1}};
  HttpResponse reply = HttpGet(
      ajax_port, "/?callback=cb&act=ZHT_Remote&para=" + UrlEncode(boost::json::serialize(para)));
  EXPECT_EQ(reply.body, "cb({\"result\":201})\n");
  EXPECT_FALSE(std::filesystem::exists(service.Dir() / "rec.wav"));  // b = 1 removes it

  HttpResponse event = HttpGet(ajax_port, "/?callback=cb&act=get&timeout=5000");
  ASSERT_TRUE(event.body.starts_with("cb(") && event.body.ends_with(")\n")) << event.body;
  EXPECT_EQ(Json(event.body.substr(3, event.body.size() - 5)), Event(50, 201, 1, "upload ok"));
}

}  // namespace
}  // namespace vbx::blackbox
