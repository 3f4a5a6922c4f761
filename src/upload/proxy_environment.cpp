/*
 * Reads the proxy variables into a ProxyEnvironment, and picks for each request which proxy its
 * scheme and host should use.
 */
#include "upload/proxy_environment.h"

#include <boost/asio/ip/address.hpp>
#include <cstdlib>

namespace vbx {
namespace {

std::string FirstSet(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so a set but empty HTTP_PROXY lets http_proxy apply.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool IsLocalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    // Strips the brackets of an IPv6 literal, so "[::1]" is checked as ::1.
    host = host.substr(1, host.size() - 2);
  }
  if (host == "localhost") return true;
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(std::string(host), error);
  // A host that does not parse as an address, such as any name other than localhost, is not
  // treated as local.
  return !error && address.is_loopback();
}

}  // namespace

ProxyEnvironment ProxyEnvironment::FromProcess() {
  return {FirstSet("HTTP_PROXY", "http_proxy"), FirstSet("HTTPS_PROXY", "https_proxy"),
          FirstSet("NO_PROXY", "no_proxy")};
}

std::string ProxyFor(const ProxyEnvironment& env, std::string_view scheme, std::string_view host) {
  if (IsLocalHost(host)) return {};
  if (scheme == "http") return env.http_proxy;
  if (scheme == "https") return env.https_proxy;
  return {};
}

}  // namespace vbx
