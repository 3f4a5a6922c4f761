// Event push latency inside one process: from the device callback
// (ProcEventCallback, called as the device library's thread calls it) to the
// pushed JSON arriving at a WebSocket page on loopback. The WebSocket endpoint
// runs in this process, so no control connection sits in the measured path.
//   build/bench/bench_push [events, default 5000]
// Events are sent one at a time (the next after the previous one arrived), so
// each figure is the latency of an unloaded push; trace lines go to /dev/null.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "events/event_ring.h"
#include "web/server.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

int FreePort() {
  net::io_context io;
  tcp::acceptor acceptor(io, {net::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 5000;
  // The service traces every event on standard output; keep the figures apart.
  const int figures = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  FILE* out = fdopen(figures, "w");

  const int port = FreePort();
  vbx::ListenerOptions options;
  options.endpoint = vbx::Endpoint::kWebSocket;
  options.port = port;
  std::thread server([options] {
    const std::string error = vbx::ServeForever(options);
    std::fprintf(stderr, "serving failed: %s\n", error.c_str());
    std::exit(1);
  });
  server.detach();

  net::io_context io;
  websocket::stream<tcp::socket> page(io);
  for (int attempt = 0;; ++attempt) {
    beast::error_code ec;
    page.next_layer().connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(port)},
                              ec);
    if (!ec) break;
    if (attempt == 500) {
      std::fprintf(stderr, "the WebSocket endpoint did not come up\n");
      return 1;
    }
    page.next_layer().close(ec);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  page.next_layer().set_option(tcp::no_delay(true));
  page.handshake("127.0.0.1", "/");
  // A request makes this connection the newest one for certain, as a page's would.
  page.write(net::buffer(std::string(R"({"act":"check_ver","para":{},"tokenid":1})")));
  beast::flat_buffer buffer;
  page.read(buffer);
  buffer.clear();

  std::vector<double> micros;
  micros.reserve(events);
  for (int i = 0; i < events; ++i) {
    const auto sent = Clock::now();
    vbx::ProcEventCallback(0, 0, 99, i, 0, 0, "13800138000", nullptr);
    page.read(buffer);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    buffer.clear();
  }
  std::sort(micros.begin(), micros.end());
  std::fprintf(out,
               "push latency, device callback -> WebSocket page (%d events, one at a time): "
               "p50 %.0f us, p99 %.0f us, max %.0f us\n",
               events, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
  std::fflush(out);
  std::_Exit(0);  // the serving thread never returns
}
