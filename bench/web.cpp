// Network figures of the real service on loopback: AJAX requests/s over 50
// keep-alive connections, WebSocket round trips/s (1 and 50 connections),
// event push latency to a WebSocket page, and the threads and resident memory
// with 1000 open WebSocket connections plus 500 waiting long-polls.
//   build/bench/bench_web [seconds per load figure, default 5]
// Not a ctest test: it prints figures and takes about half a minute.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "harness.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace vbx::blackbox;

tcp::endpoint Loopback(int port) {
  return {net::ip::address_v4::loopback(), static_cast<unsigned short>(port)};
}

// One keep-alive AJAX client looping command requests until `stop`.
net::awaitable<void> AjaxLoop(int port, std::atomic<bool>& stop, std::atomic<long>& count) {
  // Each coroutine owns one connection and sends every request over it (keep-alive), so connection
  // setup is not part of the measured rate.
  beast::tcp_stream stream(co_await net::this_coro::executor);
  co_await stream.async_connect(Loopback(port), net::use_awaitable);
  // HTTP/1.1 GET of the JSONP form of check_ver, where para is an empty JSON object,
  // percent-encoded.
  http::request<http::empty_body> request(http::verb::get,
                                          "/?callback=cb&act=check_ver&para=%7B%7D", 11);
  request.set(http::field::host, "127.0.0.1");
  beast::flat_buffer buffer;
  // `stop` is checked only between round trips. A coroutine waiting on a read is ended by
  // io.stop() in RatePerSecond, not by this flag.
  while (!stop) {
    co_await http::async_write(stream, request, net::use_awaitable);
    http::response<http::string_body> response;
    // The buffer is kept across reads because it may already hold bytes beyond the current
    // response.
    co_await http::async_read(stream, buffer, response, net::use_awaitable);
    ++count;
  }
}

// Keeps exactly one message in flight per connection, so `count` counts completed request/reply
// round trips.
net::awaitable<void> WsLoop(int port, std::atomic<bool>& stop, std::atomic<long>& count) {
  websocket::stream<beast::tcp_stream> ws(co_await net::this_coro::executor);
  co_await beast::get_lowest_layer(ws).async_connect(Loopback(port), net::use_awaitable);
  co_await ws.async_handshake("127.0.0.1", "/", net::use_awaitable);
  const std::string message = R"({"act":"check_ver","para":{},"tokenid":1})";
  beast::flat_buffer buffer;
  while (!stop) {
    co_await ws.async_write(net::buffer(message), net::use_awaitable);
    co_await ws.async_read(buffer, net::use_awaitable);
    // Empties the buffer so the next reply is not appended to the previous one.
    buffer.consume(buffer.size());
    ++count;
  }
}

// Runs all `connections` coroutines on one io_context driven by a single thread. It counts
// completions only inside the measured window that follows the 500 ms warm-up. Example: 50000
// completions over 5.01 s gives about 9980 per second.
template <class Loop>
double RatePerSecond(int port, int connections, double seconds, Loop loop) {
  net::io_context io;
  std::atomic<bool> stop{false};
  std::atomic<long> count{0};
  for (int i = 0; i < connections; ++i) {
    net::co_spawn(io, loop(port, stop, count), net::detached);
  }
  std::thread runner([&] { io.run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up
  // This snapshot keeps the warm-up completions out of the figure.
  long start = count;
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  long done = count - start;
  // The elapsed time is measured rather than assumed, because sleep_for can oversleep.
  double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  // Needed because coroutines blocked in a read never see `stop`. Without it, runner.join() would
  // wait for replies that never come.
  io.stop();
  runner.join();
  return done / elapsed;
}

// Turns each "Key: value" line of the process's status file into Key -> leading integer. For
// example, "VmRSS:   10240 kB" becomes 10240 (KiB). Lines whose value does not start with a number
// throw inside stol and are skipped. If the file cannot be read, the map is empty, and operator[]
// lookups then give 0.
std::map<std::string, long> ProcStatus(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::map<std::string, long> values;
  for (std::string line; std::getline(in, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    try {
      values[line.substr(0, colon)] = std::stol(line.substr(colon + 1));
    } catch (...) {
    }
  }
  return values;
}

// Skipped without the simulator. Otherwise it opens the device through AJAX, connects one
// WebSocket page, and times each event from the moment its control command is sent until the page
// receives it.
void PushLatency(int ajax_port, int ws_port, int control_port) {
  if (!HaveSimulator()) {
    std::printf("push latency: skipped (no simulator)\n");
    return;
  }
  HttpGet(ajax_port,
          "/?callback=cb&act=ZHT_OpenDevice&para=" + UrlEncode(R"({"a":0,"b":0,"c":""})"));
  WsClient page;
  if (!page.Connect(ws_port)) return;
  // The request makes this connection the newest one. The loop then drains replies and startup
  // events until 500 ms pass with no message.
  page.Send(R"({"act":"check_ver","para":{},"tokenid":1})");
  // Skip the "channel ready" events and the reply.
  while (auto message = page.Read(std::chrono::milliseconds(500))) {
  }
  constexpr int kEvents = 2000;
  std::vector<Clock::time_point> sent(kEvents), received(kEvents);
  // Matches each pushed event to its send time by the "e_handle" number, which the send loop sets
  // to i. Messages without that key, or with an id outside 0..kEvents-1, are ignored. The reader
  // gives up after 10 s of silence.
  std::thread reader([&] {
    for (int got = 0; got < kEvents;) {
      auto message = page.Read(std::chrono::seconds(10));
      if (!message) return;
      auto at = message->data.find("\"e_handle\":");
      if (at == std::string::npos) continue;
      // 11 is the length of the quoted key plus its colon, so the number starts right after it.
      int id = std::stoi(message->data.substr(at + 11));
      if (id >= 0 && id < kEvents) received[id] = Clock::now(), ++got;
    }
  });
  for (int i = 0; i < kEvents; ++i) {
    sent[i] = Clock::now();
    SimControl(control_port, "event 0 99 " + std::to_string(i) + " 0");
  }
  reader.join();
  std::vector<double> micros;
  for (int i = 0; i < kEvents; ++i) {
    // Events that never arrived keep a default time point, which is not later than their send
    // time, so this check drops them.
    if (received[i] > sent[i]) {
      micros.push_back(std::chrono::duration<double, std::micro>(received[i] - sent[i]).count());
    }
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // Percentile indices for 2000 samples: p50 is micros[1000] and p99 is micros[1980].
  std::printf(
      "push latency, control command -> simulator callback -> WebSocket page (%zu events): "
      "p50 %.0f us, p99 %.0f us (includes the control connection)\n",
      micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
}

// Opens 1000 WebSocket handshakes and sends 500 long-poll GETs with a 120000 timeout. It never
// reads any response, so every connection stays open while the service's threads and VmRSS are
// read.
void Scale(int pid, int ajax_port, int ws_port) {
  constexpr int kWebSockets = 1000, kLongPolls = 500;
  net::io_context io;
  std::vector<std::unique_ptr<websocket::stream<beast::tcp_stream>>> pages;
  std::atomic<int> open{0};
  for (int i = 0; i < kWebSockets; ++i) {
    auto* ws = pages.emplace_back(std::make_unique<websocket::stream<beast::tcp_stream>>(io)).get();
    beast::get_lowest_layer(*ws).async_connect(
        Loopback(ws_port), [ws, &open](beast::error_code ec) {
          if (ec) return;
          ws->async_handshake("127.0.0.1", "/", [&open](beast::error_code ec) {
            // Only completed handshakes are counted, so the printed count can be below 1000.
            if (!ec) ++open;
          });
        });
  }
  std::vector<std::unique_ptr<tcp::socket>> polls;
  const std::string request =
      "GET /?callback=cb&act=get&timeout=120000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 0; i < kLongPolls; ++i) {
    auto* socket = polls.emplace_back(std::make_unique<tcp::socket>(io)).get();
    // `request` is captured by reference. It outlives the callbacks because it lives until Scale
    // returns, after run_for.
    socket->async_connect(Loopback(ajax_port), [socket, &request](beast::error_code ec) {
      if (!ec) net::async_write(*socket, net::buffer(request), [](beast::error_code, size_t) {});
    });
  }
  // run_for returns after 30 s even though connections remain. The sockets stay open because
  // `pages` and `polls` still own them.
  io.run_for(std::chrono::seconds(30));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the polls settle into waiting
  auto status = ProcStatus(pid);
  std::printf(
      "%d open WebSocket connections + %d waiting long-polls: %ld threads, VmRSS %.1f MiB\n",
      open.load(), kLongPolls, status["Threads"], status["VmRSS"] / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Raises the soft descriptor limit to the hard limit.
  limit.rlim_cur = limit.rlim_max;  // 1500 connections need more descriptors than 1024
  setrlimit(RLIMIT_NOFILE, &limit);

  int ajax_port = FreePort(), ws_port = FreePort(), control_port = FreePort();
  ConfigLayout setup;
  setup.ajax_port = ajax_port;
  setup.ws_port = ws_port;
  Service::Options options = ConfigOnly(MakeConfig(setup));
  // The simulator's control port reaches the service through its environment. PushLatency later
  // sends its commands to the same port.
  options.env = SimulatorControlEnv(control_port);
  Service service(std::move(options));
  // Measuring starts only once both ports accept connections. On failure, the service's captured
  // stderr is printed.
  if (!service.StartAndWaitForPorts({ajax_port, ws_port})) {
    std::fprintf(stderr, "service did not start\n%s", service.Stderr().c_str());
    return 1;
  }
  // The service's trace goes to a file; the figures include writing it.
  std::printf("AJAX requests/s, 50 keep-alive connections: %.0f\n",
              RatePerSecond(ajax_port, 50, seconds, AjaxLoop));
  std::printf("WebSocket round trips/s, 1 connection: %.0f\n",
              RatePerSecond(ws_port, 1, seconds, WsLoop));
  std::printf("WebSocket round trips/s, 50 connections: %.0f\n",
              RatePerSecond(ws_port, 50, seconds, WsLoop));
  PushLatency(ajax_port, ws_port, control_port);
  Scale(service.Pid(), ajax_port, ws_port);
  return 0;
}
