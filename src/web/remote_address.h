#pragma once
// The peer's address of a connection in the form "127.0.0.1:5000" or
// "[::1]:5000", for log lines; empty when the socket has no peer.

#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace vbx::web {

inline std::string RemoteAddress(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  if (ec) return {};
  auto address = endpoint.address();
  std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

}  // namespace vbx::web
