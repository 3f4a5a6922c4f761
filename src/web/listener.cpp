// ServeForever: binds the listener's addresses on the shared I/O threads and
// starts a session for every accepted connection.

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <future>
#include <memory>
#include <vector>

#include "platform/listen_socket.h"
#include "service/trace.h"
#include "web/http_session.h"
#include "web/io_runtime.h"
#include "web/server.h"
#include "web/tls_context.h"

namespace vbx {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Reports a listener's end once: the text ServeForever returns.
struct ServeResult {
  std::promise<std::string> promise;
  std::once_flag once;
  void Fail(const std::string& error) {
    std::call_once(once, [&] { promise.set_value(error); });
  }
};

bool IsTemporaryAcceptError(const boost::system::error_code& ec) {
  return ec == net::error::connection_aborted || ec == net::error::connection_reset ||
         ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
         ec == net::error::no_memory || ec == net::error::try_again ||
         ec == net::error::interrupted || ec == net::error::network_down ||
         ec == boost::system::errc::too_many_files_open_in_system ||
         ec == boost::system::errc::protocol_error;
}

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(tcp::acceptor acceptor, Endpoint endpoint, std::shared_ptr<net::ssl::context> tls,
           std::shared_ptr<ServeResult> result)
      : acceptor_(std::move(acceptor)),
        retry_timer_(acceptor_.get_executor()),
        endpoint_(endpoint),
        tls_(std::move(tls)),
        result_(std::move(result)) {}

  void DoAccept() {
    acceptor_.async_accept(
        net::make_strand(web::SharedIo()),
        boost::beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
  }

 private:
  void OnAccept(boost::system::error_code ec, tcp::socket socket) {
    if (ec) {
      if (!IsTemporaryAcceptError(ec)) return result_->Fail(ec.message());
      // Out of descriptors and the like: wait a little, as busy servers do.
      backoff_ = backoff_.count() == 0 ? std::chrono::milliseconds(5)
                                       : std::min(backoff_ * 2, std::chrono::milliseconds(1000));
      LogPrint("http: Accept error: " + ec.message() + "; retrying in " +
               std::to_string(backoff_.count()) + "ms");
      retry_timer_.expires_after(backoff_);
      retry_timer_.async_wait(
          [self = shared_from_this()](boost::system::error_code) { self->DoAccept(); });
      return;
    }
    backoff_ = {};
    // Replies and pushed events are small writes that must leave at once, not
    // wait for the peer's delayed acknowledgement of the previous one.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    boost::beast::tcp_stream stream(std::move(socket));
    if (tls_) {
      std::make_shared<web::HttpSession<web::TlsStream>>(web::TlsStream(std::move(stream), *tls_),
                                                         endpoint_)
          ->Run();
    } else {
      std::make_shared<web::HttpSession<web::PlainStream>>(std::move(stream), endpoint_)->Run();
    }
    DoAccept();
  }

  tcp::acceptor acceptor_;
  net::steady_timer retry_timer_;
  Endpoint endpoint_;
  std::shared_ptr<net::ssl::context> tls_;
  std::shared_ptr<ServeResult> result_;
  std::chrono::milliseconds backoff_{0};
};

std::string EndpointText(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

// Opens, binds and listens; the acceptor is bound to the shared io_context.
bool OpenAcceptor(const tcp::endpoint& endpoint, tcp::acceptor* acceptor, std::string* error) {
  boost::system::error_code ec;
  const char* step = "socket";
  acceptor->open(endpoint.protocol(), ec);
  if (!ec && platform::ReuseAddressForListeners()) {
    acceptor->set_option(net::socket_base::reuse_address(true), ec);
  }
  if (!ec && endpoint.address().is_v6()) acceptor->set_option(net::ip::v6_only(true), ec);
  if (!ec) {
    step = "bind";
    acceptor->bind(endpoint, ec);
  }
  if (!ec) {
    step = "listen";
    acceptor->listen(net::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    *error = "listen tcp " + EndpointText(endpoint) + ": " + step + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string ServeForever(const ListenerOptions& options) {
  std::shared_ptr<net::ssl::context> tls;
  if (options.tls) {
    std::string error;
    tls = web::MakeServerTlsContext(options.cert_file, options.key_file, &error);
    if (!tls) return error;
  }
  const auto port = static_cast<unsigned short>(options.port);
  // The IPv4 address is bound on its own socket (and must succeed) so that
  // the port probe sees it; the IPv6 one is optional, for hosts without IPv6.
  tcp::endpoint required(
      options.all_addresses ? net::ip::address_v4::any() : net::ip::address_v4::loopback(), port);
  tcp::endpoint optional(
      options.all_addresses ? net::ip::address_v6::any() : net::ip::address_v6::loopback(), port);
  auto& io = web::SharedIo();
  auto result = std::make_shared<ServeResult>();
  auto served = result->promise.get_future();

  tcp::acceptor v4(io);
  std::string error;
  if (!OpenAcceptor(required, &v4, &error)) return error;
  tcp::acceptor v6(io);
  std::string ignored;
  bool have_v6 = options.port != 0 && OpenAcceptor(optional, &v6, &ignored);

  std::make_shared<Listener>(std::move(v4), options.endpoint, tls, result)->DoAccept();
  if (have_v6) std::make_shared<Listener>(std::move(v6), options.endpoint, tls, result)->DoAccept();
  return served.get();
}

}  // namespace vbx
