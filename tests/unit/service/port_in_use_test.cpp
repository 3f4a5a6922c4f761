#include "service/port_in_use.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include "platform/port_probe.h"

namespace vbx {
namespace {

// `netstat -ano -p tcp` as Windows prints it, with an IPv6 part appended as
// `netstat -ano` shows it.
constexpr const char* kNetstat =
    "\r\n"
    "Active Connections\r\n"
    "\r\n"
    "  Proto  Local Address          Foreign Address        State           PID\r\n"
    "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1020\r\n"
    "  TCP    0.0.0.0:445            0.0.0.0:0              LISTENING       4\r\n"
    "  TCP    0.0.0.0:3001           0.0.0.0:0              LISTENING       5524\r\n"
    "  TCP    0.0.0.0:12345          0.0.0.0:0              LISTENING       777\r\n"
    "  TCP    127.0.0.1:4321         0.0.0.0:0              LISTENING       8080\r\n"
    "  TCP    192.168.1.20:139       0.0.0.0:0              LISTENING       4\r\n"
    "  TCP    192.168.1.20:49822     52.1.2.3:443           ESTABLISHED     9000\r\n"
    "  TCP    127.0.0.1:49700        127.0.0.1:3001         ESTABLISHED     6100\r\n"
    "  TCPv6  [::]:135               [::]:0                 LISTENING       1020\r\n"
    "  TCPv6  [::]:5555              [::]:0                 LISTENING       3300\r\n"
    "  TCPv6  [::1]:6666             [::]:0                 LISTENING       3400\r\n";

TEST(FindListenerPidTest, RecordedNetstat) {
  const struct {
    int port;
    int pid;
  } cases[] = {
      {3001, 5524},                            // 0.0.0.0, exact port
      {445, 4},     {12345, 777}, {1234, -1},  // only 12345 listens
      {300, -1},                               // only 3001 listens
      {4321, 8080},                            // loopback listener
      {139, -1},                               // bound to one LAN address only
      {49822, -1},  // a connection's local port, not a listener on 0.0.0.0
      {5555, -1},   // IPv6 only
      {6666, -1},   {80, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindListenerPid(kNetstat, c.port), c.pid) << "port " << c.port;
  }
}

TEST(FindListenerPidTest, OddListings) {
  EXPECT_EQ(FindListenerPid("", 3001), -1);
  // Only the address column counts, not a longer address ending the same way.
  EXPECT_EQ(FindListenerPid("  TCP    10.0.0.0:3001   0.0.0.0:0   LISTENING   55\r\n", 3001), -1);
  // The first kept line wins; lines without a trailing number are skipped.
  EXPECT_EQ(FindListenerPid("  TCP    0.0.0.0:80   0.0.0.0:0   LISTENING\r\n"
                            "  TCP    127.0.0.1:80   0.0.0.0:0   LISTENING   42\r\n"
                            "  TCP    0.0.0.0:80   0.0.0.0:0   LISTENING   43\r\n",
                            80),
            42);
  // A number that doesn't fit an int, tab-separated columns, no final line end.
  EXPECT_EQ(FindListenerPid("TCP 0.0.0.0:80 0.0.0.0:0 LISTENING 99999999999\r\n", 80), -1);
  EXPECT_EQ(FindListenerPid("TCP\t0.0.0.0:80\t0.0.0.0:0\tLISTENING\t17\t", 80), 17);
  EXPECT_EQ(FindListenerPid("TCP 0.0.0.0:80 0.0.0.0:0 LISTENING 17", 80), -1);
}

// The listing of this platform finds a listener that this process holds.
TEST(PortInUseTest, FindsOwnListeners) {
  namespace asio = boost::asio;
  asio::io_context io;
  for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address(address), 0});
    const int port = acceptor.local_endpoint().port();
    EXPECT_EQ(portInUse(port), ::getpid()) << address;
    acceptor.close();
    EXPECT_EQ(portInUse(port), -1) << address;
  }
  // IPv6 only: not seen, as on Windows.
  asio::ip::tcp::acceptor v6(io);
  v6.open(asio::ip::tcp::v6());
  v6.set_option(asio::ip::v6_only(true));
  v6.bind({asio::ip::address_v6::loopback(), 0});
  v6.listen();
  EXPECT_EQ(portInUse(v6.local_endpoint().port()), -1);
}

TEST(PortInUseTest, ListingHasNetstatColumns) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const int port = acceptor.local_endpoint().port();
  const std::string local = "127.0.0.1:" + std::to_string(port);
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "  TCP    %-23s0.0.0.0:0              LISTENING       %d\r\n", local.c_str(),
                static_cast<int>(::getpid()));
  EXPECT_EQ(platform::ListTcpListeners(port), std::string(expected));
}

}  // namespace
}  // namespace vbx
