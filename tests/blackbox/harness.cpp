/*
 * Runs the service binary as a child process inside a fresh temporary directory and talks to it
 * over loopback through HTTP(S) requests, WebSocket(S) clients and the device simulator's control
 * port. Service copies the binary, and optionally the simulator library, into a random directory,
 * writes config.ini and any extra files, then forks and execs with stdout and stderr sent to files
 * that the wait helpers poll every 20 ms. HttpRequest runs one coroutine on a private io_context
 * under a deadline. WsClient keeps one io_context per client and moves it forward only inside
 * Connect, Read and Close. Binary paths come from environment variables and fall back to
 * build-time macros.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vbx::blackbox {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
namespace fs = std::filesystem;

// An environment variable that is set but empty counts as unset. A null fallback gives "", so a
// missing path always comes back as an empty string.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : (fallback ? fallback : "");
}

// Paths the build names for this program; a program built without one (or
// the environment) gets "".
#ifndef VBX_SERVER_PATH
#define VBX_SERVER_PATH nullptr
#endif
#ifndef VBX_SIMULATOR_PATH
#define VBX_SIMULATOR_PATH nullptr
#endif
#ifndef VBX_SIMULATOR_WITHOUT_TOOL_PATH
#define VBX_SIMULATOR_WITHOUT_TOOL_PATH nullptr
#endif

std::string ServerBinary() { return EnvOr("VBX_SERVER_BINARY", VBX_SERVER_PATH); }

// The launcher variable is split on whitespace, and its words are placed before the binary in
// argv. For example, "a -b" gives {"a", "-b"}, so the process runs "a -b <binary>". There is no
// quoting, so a single word cannot contain a space.
std::vector<std::string> Launcher() {
  std::vector<std::string> words;
  std::istringstream in(EnvOr("VBX_SERVER_LAUNCHER", ""));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A file that cannot be opened gives an empty string.
std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file is truncated, so repeated writes replace its contents rather than append.
void WriteFileText(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// done is checked before the deadline, so even a zero timeout checks it once. Polling stops at the
// first true result or when the deadline has passed.
bool PollUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Makes a single blocking connect attempt; the socket closes when the function returns.
bool PortAccepts(int port) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

// Peer verification is off, so any server certificate is accepted.
ssl::context ClientTlsContext() {
  ssl::context context(ssl::context::tls_client);
  context.set_verify_mode(ssl::verify_none);  // the tests' self-signed certificates
  return context;
}

}  // namespace

// Binding port 0 makes the system choose an unused loopback port. The acceptor closes on return,
// which frees the port for the service to bind.
int FreePort() {
  net::io_context io;
  tcp::acceptor acceptor(io, {net::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

// Creates one lock file per port in the temp directory and takes an exclusive flock on it,
// blocking until any other holder closes its descriptor. If the open fails, no lock is held.
FixedPortLock::FixedPortLock(int port) {
  auto path =
      fs::temp_directory_path() / ("vbx460-blackbox-port-" + std::to_string(port) + ".lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

FixedPortLock::~FixedPortLock() {
  // Closing the descriptor releases the flock, which lets the next waiter for this port continue.
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

std::string MakeConfig(const ConfigLayout& setup) {
  // A non-positive ws_port selects AJAX even when ajax_port is also unset. A positive ws_port with
  // no AJAX port selects WebSocket, and both ports set selects both. For example, ajax 8080 with
  // ws 0 gives "AJAX" and only an [AJAX] section.
  std::string type = setup.ws_port <= 0 ? "AJAX" : setup.ajax_port <= 0 ? "WebSocket" : "both";
  std::string text = "[Framework]\nFramework_TYPE = " + type + "\n";
  if (setup.ajax_port > 0) {
    text += "[AJAX]\nAJAX_TYPE = " + std::string(setup.ajax_tls ? "https" : "http") + "\n";
    text += "AJAX_PORT = " + std::to_string(setup.ajax_port) + "\n";
    if (!setup.ajax_cert.empty()) text += "AJAX_CRT_CERT_PATH = " + setup.ajax_cert + "\n";
    if (!setup.ajax_key.empty()) text += "AJAX_PEM_CERT_PATH = " + setup.ajax_key + "\n";
  }
  if (setup.ws_port > 0) {
    text += "[WebSocket]\nWebSocket_TYPE = " + std::string(setup.ws_tls ? "wss" : "ws") + "\n";
    text += "WebSocket_PORT = " + std::to_string(setup.ws_port) + "\n";
    if (!setup.ws_cert.empty()) text += "WebSocket_CRT_CERT_PATH = " + setup.ws_cert + "\n";
    if (!setup.ws_key.empty()) text += "WebSocket_PEM_CERT_PATH = " + setup.ws_key + "\n";
  }
  // Extra text is appended verbatim after the generated sections.
  text += setup.extra;
  return text;
}

bool WriteSelfSignedPair(const fs::path& cert, const fs::path& key) {
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
      key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && fs::exists(cert) && fs::exists(key);
}

// --- Service -----------------------------------------------------------------

Service::Service(Options options) {
  std::random_device random;
  auto base = fs::temp_directory_path();
  // create_directory returns false when the name already exists, so a new random name is drawn
  // until a directory is really created.
  do {
    dir_ = base / ("vbx460-bb-" + std::to_string(random()));
  } while (!fs::create_directory(dir_));
  fs::path source = ServerBinary();
  if (source.empty()) throw std::runtime_error("no service binary (VBX_SERVER_BINARY)");
  binary_ = dir_ / source.filename();
  // The binary is copied in so the service runs from the test directory. copy_file throws if the
  // source is missing.
  fs::copy_file(source, binary_);
  std::string simulator = SimulatorPath();
  if (options.copy_simulator && !simulator.empty()) {
    // The library keeps its own file name, which is the name DeviceLibraryName returns.
    fs::copy_file(simulator, dir_ / fs::path(simulator).filename());
  }
  env_ = std::move(options.env);
  if (options.config_ini) WriteFileText(dir_ / "config.ini", *options.config_ini);
  // Extra files are written after config.ini, so a file with that name replaces the generated
  // config.
  for (auto const& [name, bytes] : options.files) WriteFileText(dir_ / name, bytes);
}

Service::~Service() {
  Stop();
  std::error_code ignored;
  // The directory is kept for inspection when VBX_KEEP_TEST_DIRS is set.
  if (!std::getenv("VBX_KEEP_TEST_DIRS")) fs::remove_all(dir_, ignored);
}

void Service::Start() {
  std::vector<std::string> args = Launcher();
  args.push_back(binary_.string());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string out = (dir_ / "stdout.txt").string(), err = (dir_ / "stderr.txt").string();
  std::string dir = dir_.string();
  // The service registers itself for autostart at every start: keep that
  // entry inside the test directory, away from the user's own desktop.
  std::string config_home = (dir_ / "xdg").string();
  // The parent returns right away holding the child's pid. If fork fails, pid_ is -1 and Running
  // reports false.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);  // Stop() ends the launcher's children too
    // The working directory is the test directory, so relative paths such as config.ini, the log
    // files and the library resolve there. Exit code 126 marks a failed chdir and 127 a failed
    // exec.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    // The test's variables are set after XDG_CONFIG_HOME, so they can override it.
    for (auto const& [name, value] : env_) ::setenv(name.c_str(), value.c_str(), 1);
    // stdin reads from /dev/null. stdout and stderr are truncated at each start, so output from an
    // earlier run is lost.
    int in_fd = ::open("/dev/null", O_RDONLY);
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

bool Service::StartAndWaitForPorts(const std::vector<int>& ports,
                                   std::chrono::milliseconds timeout) {
  Start();
  // Ports are waited on in turn, each with the full timeout, so N ports can take up to N times the
  // timeout.
  for (int port : ports) {
    if (!WaitForPort(port, timeout)) return false;
  }
  return true;
}

std::string Service::Stdout() const { return ReadFileText(dir_ / "stdout.txt"); }
std::string Service::Stderr() const { return ReadFileText(dir_ / "stderr.txt"); }

std::string Service::LogFile() const {
  // Returns the first log_*.txt file in directory order, or an empty string if there is none.
  for (auto const& entry : fs::directory_iterator(dir_)) {
    auto name = entry.path().filename().string();
    if (name.starts_with("log_") && name.ends_with(".txt")) return ReadFileText(entry.path());
  }
  return {};
}

bool Service::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout,
                            size_t from) const {
  // from is a byte offset into stdout, so text printed before it is ignored; callers pass the size
  // they read earlier. While stdout is still shorter than from, the check fails.
  return PollUntil(timeout, [&] {
    std::string out = Stdout();
    return out.size() >= from && out.find(text, from) != std::string::npos;
  });
}

bool Service::WaitForStderr(std::string_view text, std::chrono::milliseconds timeout) const {
  return PollUntil(timeout, [&] { return Stderr().find(text) != std::string::npos; });
}

bool Service::WaitForPort(int port, std::chrono::milliseconds timeout) const {
  // Polling stops early once the process has exited. The final PortAccepts call then decides the
  // result, so an exit without a listening port returns false. const_cast is needed because
  // Running records the exit status.
  return PollUntil(timeout,
                   [&] { return PortAccepts(port) || !const_cast<Service*>(this)->Running(); }) &&
         PortAccepts(port);
}

bool Service::Running() {
  // Once an exit status is recorded, the process counts as gone and is never waited on again.
  if (pid_ <= 0 || exit_status_) return false;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  // A normal exit stores its code and death by a signal stores the negative signal number. For
  // example, SIGKILL (9) gives -9.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return false;
}

std::optional<int> Service::WaitForExit(std::chrono::milliseconds timeout) {
  PollUntil(timeout, [&] { return !Running(); });
  // Returns nullopt if the process is still running when the timeout ends.
  return exit_status_;
}

// Kills the child's process group, which covers the launcher's children, and then the pid itself.
// The blocking waitpid reaps the child, and the status is recorded as -SIGKILL.
void Service::Stop() {
  if (Running()) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_status_ = -SIGKILL;
  }
}

bool HaveSimulator() { return !SimulatorPath().empty(); }

std::string SimulatorPath() { return EnvOr("VBX_SIMULATOR_BINARY", VBX_SIMULATOR_PATH); }

std::string DeviceLibraryName() { return fs::path(SimulatorPath()).filename().string(); }

std::string SimulatorWithoutToolPath() {
  return EnvOr("VBX_SIMULATOR_WITHOUT_TOOL_BINARY", VBX_SIMULATOR_WITHOUT_TOOL_PATH);
}

std::vector<std::pair<std::string, std::string>> SimulatorControlEnv(int control_port) {
  // The simulator reads this variable to choose the port it listens on for control commands.
  return {{"ZHT_SIM_CONTROL_PORT", std::to_string(control_port)}};
}

// Each command uses one connection: a newline-terminated line is sent and the reply is read until
// the simulator closes. The end-of-stream error from that read is ignored, and trailing CR and LF
// are stripped. A failed connect or write returns "".
std::string SimControl(int control_port, std::string_view command) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(control_port)}, ec);
  if (ec) return {};
  std::string line(command);
  line += '\n';
  net::write(socket, net::buffer(line), ec);
  if (ec) return {};
  std::string reply;
  net::read(socket, net::dynamic_buffer(reply), ec);  // until the simulator closes
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  return reply;
}

// --- HTTP client ------------------------------------------------------------

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  // Header names match case-insensitively, and the first match wins.
  for (auto const& [key, value] : headers) {
    if (beast::iequals(key, name)) return value;
  }
  return std::nullopt;
}

std::string UrlEncode(std::string_view text) {
  // Unreserved characters pass through and every other byte becomes %XX in uppercase. A multi-byte
  // UTF-8 character is encoded byte by byte, and "{}" becomes "%7B%7D".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

template <class Stream>
net::awaitable<void> Exchange(Stream& stream, http::request<http::string_body>& request,
                              HttpResponse& out) {
  // Writes the request, then parses the response with no body size limit. Status, headers in order
  // and the body are copied into out. Errors are thrown out through use_awaitable to the caller's
  // completion handler.
  co_await http::async_write(stream, request, net::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  co_await http::async_read(stream, buffer, parser, net::use_awaitable);
  auto& response = parser.get();
  out.status = response.result_int();
  for (auto const& field : response) {
    out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  out.body = response.body();
}

}  // namespace

// Any error or timeout gives status 0 with the reason in error, so callers need only one failure
// check.
HttpResponse HttpRequest(int port, const OutgoingRequest& setup) {
  HttpResponse out;
  net::io_context io;
  ssl::context tls_context = ClientTlsContext();
  // A pinned version sets min and max to the same protocol. Security level 0 lets old versions be
  // negotiated.
  if (setup.tls_version != 0) {
    SSL_CTX_set_security_level(tls_context.native_handle(), 0);
    SSL_CTX_set_min_proto_version(tls_context.native_handle(), setup.tls_version);
    SSL_CTX_set_max_proto_version(tls_context.native_handle(), setup.tls_version);
  }
  http::request<http::string_body> request;
  request.method_string(setup.method);
  request.target(setup.target);
  request.version(11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (auto const& [name, value] : setup.headers) request.set(name, value);
  request.body() = setup.body;
  // prepare_payload sets Content-Length. POST and PUT get it even with an empty body, and a GET
  // without a body gets none.
  if (!setup.body.empty() || setup.method == "POST" || setup.method == "PUT") {
    request.prepare_payload();
  }
  request.keep_alive(false);
  tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));

  // The coroutine captures locals by reference. That holds only because io.run_for below finishes
  // before they go out of scope.
  auto run = [&]() -> net::awaitable<void> {
    beast::tcp_stream tcp(io);
    co_await tcp.async_connect(endpoint, net::use_awaitable);
    if (setup.tls) {
      beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp), tls_context);
      // SNI names localhost to match the test certificates.
      SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
      co_await stream.async_handshake(ssl::stream_base::client, net::use_awaitable);
      co_await Exchange(stream, request, out);
    } else {
      co_await Exchange(tcp, request, out);
    }
  };
  // Exceptions from the coroutine are turned into status 0 and the exception's message.
  net::co_spawn(io, run(), [&](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      out.status = 0;
      out.error = e.what();
    }
  });
  // run_for leaves the context stopped once all work is done. If it is not stopped, the exchange
  // was still pending when time ran out.
  if (io.run_for(setup.timeout), !io.stopped()) {
    out.status = 0;
    out.error = "timed out";
  }
  return out;
}

// --- WebSocket client ---------------------------------------------------------

struct WsClient::Impl {
  // Each client has its own io_context, and it runs only inside Connect, Read and Close. After a
  // Connect, one of the two stream pointers is set.
  net::io_context io;
  ssl::context tls_context = ClientTlsContext();
  std::unique_ptr<websocket::stream<beast::tcp_stream>> plain;
  std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> tls;
  beast::flat_buffer buffer;
  // A read that timed out stays pending on the stream. The next Read waits for that same read
  // instead of starting a second one.
  bool read_pending = false;
  bool read_done = false;
  beast::error_code read_error;
  bool connect_done = false;
  beast::error_code connect_result;
  std::string error;

  template <class F>
  void With(F&& f) {
    // The TLS stream takes precedence over the plain one, and nothing happens before Connect.
    if (tls) {
      f(*tls);
    } else if (plain) {
      f(*plain);
    }
  }

  // Runs the io_context until `done` or the time-out.
  bool RunUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      // restart is needed because the context stops whenever it runs out of ready work.
      // run_one_until returns 0 when nothing ran before the deadline, and done() gets a final
      // check at that point.
      io.restart();
      if (io.run_one_until(deadline) == 0 && std::chrono::steady_clock::now() >= deadline) {
        return done();
      }
    }
    return true;
  }
};

WsClient::WsClient() : impl_(new Impl) {}
WsClient::~WsClient() { delete impl_; }
const std::string& WsClient::Error() const { return impl_->error; }

bool WsClient::Connect(int port, bool tls, std::string target, std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  // Handlers may outlive this call on a time-out, so they touch only *impl_.
  d.connect_done = false;
  tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  std::string host = "127.0.0.1:" + std::to_string(port);
  auto finish = [&d](beast::error_code ec) {
    d.connect_result = ec;
    d.connect_done = true;
  };
  if (tls) {
    d.tls = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(
        d.io, d.tls_context);
    auto& ws = *d.tls;
    SSL_set_tlsext_host_name(ws.next_layer().native_handle(), "localhost");
    beast::get_lowest_layer(ws).async_connect(
        endpoint, [&ws, finish, host, target](beast::error_code ec) {
          if (ec) return finish(ec);
          ws.next_layer().async_handshake(ssl::stream_base::client,
                                          [&ws, finish, host, target](beast::error_code ec) {
                                            if (ec) return finish(ec);
                                            ws.async_handshake(host, target, finish);
                                          });
        });
  } else {
    d.plain = std::make_unique<websocket::stream<beast::tcp_stream>>(d.io);
    auto& ws = *d.plain;
    ws.next_layer().async_connect(endpoint, [&ws, finish, host, target](beast::error_code ec) {
      if (ec) return finish(ec);
      ws.async_handshake(host, target, finish);
    });
  }
  if (!d.RunUntil(timeout, [&] { return d.connect_done; })) {
    d.error = "connect timed out";
    return false;
  }
  // A limit of 0 removes the message size limit.
  d.With([](auto& ws) { ws.read_message_max(0); });
  if (d.connect_result) d.error = d.connect_result.message();
  return !d.connect_result;
}

// A synchronous write in which the text flag picks the frame type for this message.
bool WsClient::Send(std::string_view data, bool text) {
  auto& d = *impl_;
  bool ok = false;
  d.With([&](auto& ws) {
    beast::error_code ec;
    ws.text(text);
    ws.write(net::buffer(data), ec);
    if (ec) d.error = ec.message();
    ok = !ec;
  });
  return ok;
}

// Returns nullopt before Connect, on timeout while the read stays pending, or on a read error
// whose message goes to Error().
std::optional<WsMessage> WsClient::Read(std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  if (!d.plain && !d.tls) return std::nullopt;
  if (!d.read_pending) {
    d.read_pending = true;
    d.read_done = false;
    d.With([&](auto& ws) {
      ws.async_read(d.buffer, [&d](beast::error_code ec, std::size_t) {
        d.read_error = ec;
        d.read_done = true;
      });
    });
  }
  if (!d.RunUntil(timeout, [&] { return d.read_done; })) return std::nullopt;
  d.read_pending = false;
  if (d.read_error) {
    d.error = d.read_error.message();
    return std::nullopt;
  }
  WsMessage message;
  message.data = beast::buffers_to_string(d.buffer.data());
  // The whole buffer is consumed so the next message starts from an empty buffer.
  d.buffer.consume(d.buffer.size());
  d.With([&](auto& ws) { message.text = ws.got_text(); });
  return message;
}

void WsClient::Close() {
  auto& d = *impl_;
  // done is shared because the close handler may run during a later RunUntil, after this call has
  // returned.
  auto done = std::make_shared<bool>(false);
  d.With([&](auto& ws) {
    if (!ws.is_open()) {
      *done = true;
      return;
    }
    ws.async_close(websocket::close_code::normal, [done](beast::error_code) { *done = true; });
  });
  d.RunUntil(kReplyTimeout, [&] { return *done; });
}

}  // namespace vbx::blackbox
