#pragma once
// One WebSocket connection (plain or TLS through Stream): the upgrade, the
// read -> DealRequest -> reply loop, and the write queue that replies and
// pushed events share.
//
// Every member is touched only on the connection's strand (the executor of
// its socket). Replies and pushes are queued in order and written one at a
// time, so they never interleave; an event pushed while DealRequest runs is
// queued before that request's reply and so reaches the page first.

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <memory>
#include <string>

#include "device/kel_sdk_lib.h"
#include "protocol/dispatcher.h"
#include "protocol/redact.h"
#include "service/trace.h"
#include "web/blocking_pool.h"
#include "web/current_connection_registry.h"
#include "web/remote_address.h"

namespace vbx::web {

template <class Stream>
class WebSocketSession : public WsConnection,
                         public std::enable_shared_from_this<WebSocketSession<Stream>> {
 public:
  explicit WebSocketSession(Stream&& stream) : ws_(std::move(stream)) {}

  // EchoWebsocket for one upgrade request.
  void Run(boost::beast::http::request<boost::beast::http::string_body> request) {
    namespace websocket = boost::beast::websocket;
    namespace http = boost::beast::http;
    remote_ = RemoteAddress(boost::beast::get_lowest_layer(ws_).socket());
    // A refused upgrade answers 405 to a method other than GET and 400 to any
    // other fault, with the status text as its plain-text body, and carries
    // the CORS header; a handshake answer keeps to the handshake headers.
    const bool is_get = request.method() == http::verb::get;
    ws_.set_option(websocket::stream_base::decorator([is_get](websocket::response_type& res) {
      if (res.result() == http::status::switching_protocols) return;
      res.result(is_get ? http::status::bad_request : http::status::method_not_allowed);
      res.body() = std::string(res.reason()) + "\n";
      res.set(http::field::content_type, "text/plain; charset=utf-8");
      res.set("X-Content-Type-Options", "nosniff");
      res.set(http::field::access_control_allow_origin, "*");
      res.prepare_payload();
    }));
    ws_.read_message_max(0);  // no message size limit
    ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                   websocket::stream_base::none(), false});
    request_ = std::move(request);
    ws_.async_accept(request_, boost::beast::bind_front_handler(&WebSocketSession::OnAccept,
                                                                this->shared_from_this()));
  }

  // Thread-safe: hops onto the strand and queues a text message.
  void Push(std::string message) override {
    boost::asio::post(ws_.get_executor(),
                      [self = this->shared_from_this(), message = std::move(message)]() mutable {
                        self->Queue(std::move(message), true, /*is_reply=*/false);
                      });
  }

 private:
  struct Outgoing {
    std::string data;
    bool text;
    bool is_reply;
  };

  void OnAccept(boost::beast::error_code ec) {
    if (ec) {
      Trace("升级websocket连接错误: " + ec.message());
      return;  // the socket closes with this session
    }
    SetCurrentConnection(this->shared_from_this());
    DoRead();
  }

  void DoRead() {
    ws_.async_read(buffer_, boost::beast::bind_front_handler(&WebSocketSession::OnRead,
                                                             this->shared_from_this()));
  }

  void OnRead(boost::beast::error_code ec, std::size_t) {
    if (ec) {
      Trace("接收错误: " + ec.message());
      return Close();
    }
    bool text = ws_.got_text();
    std::string message = boost::beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    Trace("Received back from client: " + RedactStoragePassword(message));
    RunBlocking([self = this->shared_from_this(), message = std::move(message), text]() mutable {
      std::string reply;
      try {
        reply = DealRequest(message);
      } catch (const std::exception& e) {
        LogPrint("http: panic serving " + self->remote_ + ": " + e.what());
        return boost::asio::post(self->ws_.get_executor(), [self] { self->Close(); });
      }
      Trace("Sending to client: " + reply);
      boost::asio::post(self->ws_.get_executor(), [self, reply = std::move(reply), text]() mutable {
        self->Queue(std::move(reply), text, /*is_reply=*/true);
        if (!self->closed_) self->DoRead();
      });
    });
  }

  void Queue(std::string data, bool text, bool is_reply) {
    if (closed_) return ReportSendFailure(boost::beast::websocket::error::closed);
    queue_.push_back({std::move(data), text, is_reply});
    if (queue_.size() == 1) DoWrite();
  }

  void DoWrite() {
    ws_.text(queue_.front().text);
    ws_.async_write(
        boost::asio::buffer(queue_.front().data),
        boost::beast::bind_front_handler(&WebSocketSession::OnWrite, this->shared_from_this()));
  }

  void OnWrite(boost::beast::error_code ec, std::size_t) {
    if (ec) {
      // Nothing is retried: this and every queued message fail, and the
      // connection ends.
      for (std::size_t i = 0; i < queue_.size(); ++i) ReportSendFailure(ec);
      queue_.clear();
      closed_ = true;
      return Teardown();
    }
    queue_.pop_front();
    if (!queue_.empty()) return DoWrite();
    if (closed_) Teardown();
  }

  void ReportSendFailure(boost::beast::error_code ec) { Trace("Can't send: " + ec.message()); }

  // Ends the connection once the write in progress, if any, is done. The
  // session itself may live on as m_ws until a newer connection replaces it.
  void Close() {
    if (closed_) return;
    closed_ = true;
    if (queue_.empty()) Teardown();
  }

  void Teardown() {
    if (torn_down_) return;
    torn_down_ = true;
    if (ws_.is_open()) {
      ws_.async_close(
          boost::beast::websocket::close_code::normal,
          [self = this->shared_from_this()](boost::beast::error_code) { self->CloseSocket(); });
    } else {
      CloseSocket();
    }
  }

  void CloseSocket() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  boost::beast::websocket::stream<Stream> ws_;
  boost::beast::flat_buffer buffer_;
  boost::beast::http::request<boost::beast::http::string_body> request_;
  std::deque<Outgoing> queue_;
  std::string remote_;
  bool closed_ = false;     // no more reads or writes
  bool torn_down_ = false;  // close started
};

}  // namespace vbx::web
