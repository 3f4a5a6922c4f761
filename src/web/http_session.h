#pragma once
// One HTTP connection (plain or TLS through Stream) of either listener.
//
// AJAX listener: reads requests one after another (keep-alive) and answers
// each through EchoAJAX; DealRequest runs on the blocking pool and a
// long-poll waits on a timer, so the network threads never block.
// WebSocket listener: the first request goes to a WebSocketSession, which
// upgrades it or answers with the WebSocket library's refusal.
//
// Every member is touched only on the connection's strand.

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "protocol/dispatcher.h"
#include "service/trace.h"
#include "web/ajax_handler.h"
#include "web/blocking_pool.h"
#include "web/long_poll.h"
#include "web/remote_address.h"
#include "web/server.h"
#include "web/websocket_session.h"

namespace vbx::web {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Largest request body read for form values.
inline constexpr std::uint64_t kRequestBodyLimit = 32 * 1024 * 1024;
// Largest request line plus headers: JSONP pages put whole commands (texts
// to speak, address lists) into the URL, so well above Beast's 8 KiB.
inline constexpr std::uint32_t kRequestHeaderLimit = 1024 * 1024;

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  HttpSession(Stream&& stream, Endpoint endpoint)
      : stream_(std::move(stream)), endpoint_(endpoint) {}

  void Run() {
    remote_ = RemoteAddress(boost::beast::get_lowest_layer(stream_).socket());
    if constexpr (kTls) {
      stream_.async_handshake(
          boost::asio::ssl::stream_base::server,
          boost::beast::bind_front_handler(&HttpSession::OnHandshake, this->shared_from_this()));
    } else {
      DoRead();
    }
  }

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  void OnHandshake(boost::beast::error_code ec) {
    if (ec) {
      LogPrint("http: TLS handshake error from " + remote_ + ": " + ec.message());
      return;
    }
    DoRead();
  }

  void DoRead() {
    parser_.emplace();
    parser_->body_limit(kRequestBodyLimit);
    parser_->header_limit(kRequestHeaderLimit);
    boost::beast::http::async_read(
        stream_, buffer_, *parser_,
        boost::beast::bind_front_handler(&HttpSession::OnRead, this->shared_from_this()));
  }

  void OnRead(boost::beast::error_code ec, std::size_t) {
    if (ec == boost::beast::http::error::end_of_stream) return DoShutdown();
    if (ec) return;  // the connection closes with this session
    Request request = parser_->release();
    if (endpoint_ == Endpoint::kWebSocket) {
      std::make_shared<WebSocketSession<Stream>>(std::move(stream_))->Run(std::move(request));
      return;
    }
    keep_alive_ = request.keep_alive();
    version_ = request.version();
    AjaxPlan plan = EchoAJAX({request.method_string(), request.target(),
                              request[boost::beast::http::field::origin],
                              request["Access-Control-Request-Private-Network"],
                              request[boost::beast::http::field::content_type], request.body()});
    switch (plan.branch) {
      case AjaxBranch::kPreflight:
      case AjaxBranch::kOtherMethod:
        return Respond(std::move(plan.headers), std::move(plan.body), /*jsonp=*/true);
      case AjaxBranch::kLongPoll:
        return DealEvent(stream_.get_executor(), plan.callback, plan.timeout,
                         [self = this->shared_from_this(),
                          headers = std::move(plan.headers)](std::string body) mutable {
                           self->Respond(std::move(headers), std::move(body), true);
                         });
      case AjaxBranch::kCommand:
        return RunCommand(std::move(plan));
    }
  }

  void RunCommand(AjaxPlan plan) {
    RunBlocking([self = this->shared_from_this(), plan = std::move(plan)]() mutable {
      std::string body;
      bool recovered = false;
      // The recovery guard: a fault in the dispatcher is logged and answered
      // with an empty 200 that keeps the headers set so far.
      try {
        body = JsonpReplyBody(plan.callback, DealRequest(plan.request_text));
      } catch (const std::exception& e) {
        LogPrint(LineStyle("recover...:", e.what()));
        recovered = true;
      } catch (...) {
        LogPrint(LineStyle("recover...:", "unknown fault"));
        recovered = true;
      }
      boost::asio::post(
          self->stream_.get_executor(),
          [self, headers = std::move(plan.headers), body = std::move(body), recovered]() mutable {
            self->Respond(std::move(headers), std::move(body), !recovered);
          });
    });
  }

  void Respond(boost::beast::http::fields headers, std::string body, bool jsonp) {
    namespace http = boost::beast::http;
    if (jsonp) AddJsonpContentHeaders(headers);
    response_.emplace(http::status::ok, version_);
    for (auto const& field : headers) response_->set(field.name_string(), field.value());
    response_->body() = std::move(body);
    response_->keep_alive(keep_alive_);
    response_->prepare_payload();
    http::async_write(
        stream_, *response_,
        boost::beast::bind_front_handler(&HttpSession::OnWrite, this->shared_from_this()));
  }

  void OnWrite(boost::beast::error_code ec, std::size_t) {
    response_.reset();
    if (ec) return;
    if (!keep_alive_) return DoShutdown();
    DoRead();
  }

  void DoShutdown() {
    if constexpr (kTls) {
      stream_.async_shutdown([self = this->shared_from_this()](boost::beast::error_code) {});
    } else {
      boost::beast::error_code ignored;
      stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }
  }

  Stream stream_;
  Endpoint endpoint_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> response_;
  std::string remote_;
  bool keep_alive_ = true;
  unsigned version_ = 11;
};

}  // namespace vbx::web
