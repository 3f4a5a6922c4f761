#pragma once
// The proxy choice of the shared upload client, from the environment.

#include <string>
#include <string_view>

namespace vbx {

// A snapshot of the proxy variables; the upper-case name wins over the
// lower-case one when both are set and non-empty.
struct ProxyEnvironment {
  std::string http_proxy;   // HTTP_PROXY / http_proxy
  std::string https_proxy;  // HTTPS_PROXY / https_proxy
  std::string no_proxy;     // NO_PROXY / no_proxy, handed to libcurl's matcher

  static ProxyEnvironment FromProcess();
};

// The proxy for a request to `scheme`://`host`, or "" for a direct connection.
// The local machine ("localhost", loopback addresses) is never proxied; the
// NO_PROXY exemptions are applied by libcurl (CURLOPT_NOPROXY).
std::string ProxyFor(const ProxyEnvironment& env, std::string_view scheme, std::string_view host);

}  // namespace vbx
