#include "loopback_server.h"

#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cctype>

namespace vbx::test {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;

// Declared so that the io_context (and with it every suspended session) goes
// before the TLS context and the handler that those sessions use.
struct LoopbackServer::Impl {
  // Null for plain HTTP; Accept checks it to choose between a TLS stream and a raw socket.
  std::unique_ptr<asio::ssl::context> ssl;
  Handler handler;
  // Guards requests and connections, which the io thread writes and the test thread reads through
  // Requests and Connections.
  mutable std::mutex mu;
  std::vector<RecordedRequest> requests;
  int connections = 0;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;

  template <class Stream>
  awaitable<void> Serve(Stream& stream);
  awaitable<void> Accept();
};

namespace {

// Lower-cases byte by byte; the cast to unsigned char keeps bytes above 0x7F out of the negative
// range that tolower does not accept.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Splits the request line at its first two spaces, then reads "Name: value" lines up to the empty
// line; names are lower-cased, leading spaces are trimmed from values, and a repeated name keeps
// its last value. For "POST /up?id=1 HTTP/1.1", sp1 is 4 and sp2 is 13, giving method "POST" and
// target "/up?id=1".
RecordedRequest ParseHead(const std::string& head) {
  RecordedRequest request;
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t sp1 = first.find(' ');
  size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    // end == pos is the blank line that closes the head; the head passed in ends with \r\n\r\n, so
    // the loop stops there.
    if (end == pos || end == std::string::npos) break;
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers[Lower(line.substr(0, colon))] = value;
    pos = end + 2;
  }
  // A request is treated as chunked only when the value is exactly "chunked", ignoring case.
  // operator[] inserts an empty entry when the header is absent, so the next line erases it again,
  // keeping the recorded headers as they were sent.
  request.chunked = Lower(request.headers["transfer-encoding"]) == "chunked";
  if (request.headers["transfer-encoding"].empty()) request.headers.erase("transfer-encoding");
  return request;
}

// Reads until buffer holds at least wanted bytes, counting bytes already buffered. It may read
// past wanted, and the surplus stays in buffer for the next step.
template <class Stream>
awaitable<void> Fill(Stream& stream, std::string& buffer, size_t wanted) {
  if (buffer.size() < wanted) {
    co_await asio::async_read(stream, asio::dynamic_buffer(buffer),
                              asio::transfer_at_least(wanted - buffer.size()), use_awaitable);
  }
}

}  // namespace

// One buffer lives across the loop, so bytes read past one request are parsed as the start of the
// next. The coroutine ends when a read or write throws, for example when the client closes; the
// detached completion drops that exception.
template <class Stream>
awaitable<void> LoopbackServer::Impl::Serve(Stream& stream) {
  std::string buffer;
  for (;;) {
    // The returned size runs just past the delimiter, so head_size includes the final \r\n\r\n;
    // the buffer may already hold body bytes after it.
    size_t head_size = co_await asio::async_read_until(stream, asio::dynamic_buffer(buffer),
                                                       "\r\n\r\n", use_awaitable);
    RecordedRequest request = ParseHead(buffer.substr(0, head_size));
    buffer.erase(0, head_size);
    if (request.chunked) {
      for (;;) {
        size_t line = co_await asio::async_read_until(stream, asio::dynamic_buffer(buffer), "\r\n",
                                                      use_awaitable);
        // line - 2 drops the \r\n. The size is hex, so "1a" means 26 bytes, and stoul stops at the
        // first character that is not hex.
        size_t size = std::stoul(buffer.substr(0, line - 2), nullptr, 16);
        buffer.erase(0, line);
        if (size == 0) {
          // After the zero-size chunk, only one more line is read; it ends the message when no
          // trailer lines follow.
          size_t trailer = co_await asio::async_read_until(stream, asio::dynamic_buffer(buffer),
                                                           "\r\n", use_awaitable);
          buffer.erase(0, trailer);
          break;
        }
        // Each chunk's data is followed by \r\n, hence size + 2: a 26-byte chunk needs 28 bytes
        // buffered before the data is appended and the CRLF dropped.
        co_await Fill(stream, buffer, size + 2);
        request.body.append(buffer, 0, size);
        buffer.erase(0, size + 2);
      }
    } else if (request.headers.count("content-length")) {
      size_t size = std::stoul(request.headers["content-length"]);
      co_await Fill(stream, buffer, size);
      request.body = buffer.substr(0, size);
      buffer.erase(0, size);
    }
    {
      // The request is recorded before the handler runs, so a test sees it even when the answer
      // stalls.
      std::lock_guard lock(mu);
      requests.push_back(request);
    }
    Answer answer = handler(request);
    // A stalling answer reads and discards whatever the client sends until the read fails. No
    // reply is ever written, and the connection stays open until the client goes away.
    if (answer.stall) {
      char scratch[4096];
      for (;;) co_await stream.async_read_some(asio::buffer(scratch), use_awaitable);
    }
    // The reason phrase is always "Test". Content-Length is always added after the handler's
    // headers, so the client can find the end of the body without the connection closing.
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " Test\r\n";
    for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
    co_await asio::async_write(stream, asio::buffer(out), use_awaitable);
  }
}

// Runs for the server's lifetime. Each accepted socket is counted first, then handed to its own
// coroutine, so sessions run interleaved on the one io thread.
awaitable<void> LoopbackServer::Impl::Accept() {
  for (;;) {
    tcp::socket socket = co_await acceptor.async_accept(use_awaitable);
    {
      std::lock_guard lock(mu);
      ++connections;
    }
    if (ssl) {
      // The shared_ptr captured by the lambda keeps the stream alive while its coroutine is
      // suspended.
      auto stream = std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(socket), *ssl);
      asio::co_spawn(
          io,
          [this, stream]() -> awaitable<void> {
            co_await stream->async_handshake(asio::ssl::stream_base::server, use_awaitable);
            co_await Serve(*stream);
          },
          asio::detached);
    } else {
      auto stream = std::make_shared<tcp::socket>(std::move(socket));
      asio::co_spawn(
          io, [this, stream]() -> awaitable<void> { co_await Serve(*stream); }, asio::detached);
    }
  }
}

LoopbackServer::LoopbackServer(Handler handler, const TlsSetup* tls)
    : impl_(std::make_unique<Impl>()), tls_(tls != nullptr) {
  impl_->handler = std::move(handler);
  if (tls) {
    impl_->ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX* ctx = impl_->ssl->native_handle();
    // Level 0 lifts OpenSSL's security-level limits, so a setup limited to TLS 1.0 can still
    // negotiate.
    SSL_CTX_set_security_level(ctx, 0);
    // A version of 0 leaves the library default for that bound.
    if (tls->min_version) SSL_CTX_set_min_proto_version(ctx, tls->min_version);
    if (tls->max_version) SSL_CTX_set_max_proto_version(ctx, tls->max_version);
    impl_->ssl->use_certificate_chain_file(tls->cert_file);
    impl_->ssl->use_private_key_file(tls->key_file, asio::ssl::context::pem);
    if (!tls->client_ca_file.empty()) {
      impl_->ssl->load_verify_file(tls->client_ca_file);
      // verify_fail_if_no_peer_cert makes the handshake fail when the client sends no certificate,
      // so such a client never reaches Serve and no request is recorded.
      impl_->ssl->set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
    }
    if (!tls->named_authorities_file.empty()) {
      // Replaces the authority names sent in the certificate request with the names from this
      // file.
      SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(tls->named_authorities_file.c_str()));
    }
  }
  // Port 0 lets the system choose a free port; it is read back after listen, so Url and port() see
  // the real one.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
  // The io_context runs only on this thread; the constructor returns while sessions proceed there.
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

// stop ends run() even with Accept and sessions still pending. Joining here, before impl_ is
// freed, keeps the thread from touching a destroyed io_context.
LoopbackServer::~LoopbackServer() {
  impl_->io.stop();
  impl_->thread.join();
}

// The argument is appended right after the port, so it should begin with "/".
std::string LoopbackServer::Url(const std::string& path_and_query) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         path_and_query;
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

int LoopbackServer::Connections() const {
  std::lock_guard lock(impl_->mu);
  return impl_->connections;
}

// Binds port 0 to learn a free loopback port and releases it when the acceptor goes out of scope,
// so nothing is listening on the returned port.
uint16_t UnusedPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace vbx::test
