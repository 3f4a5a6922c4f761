/*
 * Rewrites sound addresses so the device library gets numeric hosts. DNS takes the host between
 * "://" and the first '/', stopping at a port colon, resolves it with ResolveHost through
 * Boost.Asio, and splices the result back. On any failure it writes a trace line and returns the
 * address unchanged. MulURLDNS applies DNS to each '|'-separated part and joins the parts again.
 */
#include "device/play_address.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <optional>
#include <vector>

#include "service/trace.h"

namespace vbx {
namespace {

namespace asio = boost::asio;

// A numeric host is taken as it is; a name yields its first IPv4 address, or
// its first address of any family when it has no IPv4 one.
std::optional<std::string> ResolveHost(const std::string& host, std::string* error) {
  if (host.empty()) return std::string();
  boost::system::error_code ec;
  const asio::ip::address numeric = asio::ip::make_address(host, ec);
  if (!ec) return numeric.to_string();
  asio::io_context context;
  asio::ip::tcp::resolver resolver(context);
  // No AI_ADDRCONFIG: a name with only IPv6 addresses must still resolve.
  const auto results = resolver.resolve(host, "", asio::ip::resolver_base::flags(), ec);
  if (ec) {
    *error = ec.message();
    return std::nullopt;
  }
  std::optional<asio::ip::address> first;
  for (const auto& entry : results) {
    const asio::ip::address address = entry.endpoint().address();
    // The first IPv4 address wins even when IPv6 entries come before it.
    if (address.is_v4()) return address.to_string();
    if (!first) first = address;
  }
  if (!first) {
    *error = "no address";
    return std::nullopt;
  }
  return first->to_string();
}

}  // namespace

std::string DNS(const std::string& url) {
  const size_t scheme_end = url.find("://");
  // Without a scheme the text is not treated as an address; for example, "a.wav" is returned
  // unchanged.
  if (scheme_end == std::string::npos) return url;
  const size_t rest_start = scheme_end + 3;
  const std::string_view rest = std::string_view(url).substr(rest_start);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return url;
  const size_t colon = rest.find(':');
  const size_t host_end =
      (colon != std::string_view::npos && colon > 0 && colon < slash) ? colon : slash;
  const std::string host(rest.substr(0, host_end));
  std::string error;
  const std::optional<std::string> address = ResolveHost(host, &error);
  if (!address) {
    TraceRaw(LineStyle("域名解析失败", error));
    return url;
  }
  std::string result = url.substr(0, rest_start) + *address + std::string(rest.substr(host_end));
  TraceRaw(LineStyle("翻译后完整IP地址是:", result));
  return result;
}

std::string MulURLDNS(const std::string& urls) {
  std::string joined;
  size_t start = 0;
  for (;;) {
    const size_t bar = urls.find('|', start);
    // For "a|b" this builds DNS("a") + "|" + DNS("b"). Empty parts pass through unchanged, so
    // "a||b" keeps both bars.
    joined += DNS(urls.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    joined += '|';
    start = bar + 1;
  }
  TraceRaw(LineStyle("多网址DNS翻译IP:", joined));
  return joined;
}

}  // namespace vbx
