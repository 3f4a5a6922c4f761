// The control port: a loopback TCP listener, started on the first entry point
// call when ZHT_SIM_CONTROL_PORT is set (0 picks a free port). Each
// connection sends one command line and receives its reply, then closes.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "sim_device.h"
#include "sim_socket.h"

namespace zhtsim {
namespace {

constexpr size_t kMaxCommandBytes = 64 * 1024;

void Serve(net::Socket listener) {
  for (;;) {
    net::Socket client = accept(listener, nullptr, nullptr);
    if (client == net::kInvalidSocket) continue;
    std::string line = net::Receive(client, '\n', kMaxCommandBytes);
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    std::string reply;
    RunControlCommand(line, &reply);
    net::SendAll(client, reply);
    net::CloseSocket(client);
  }
}

void Start() {
  const char* port_text = std::getenv("ZHT_SIM_CONTROL_PORT");
  if (port_text == nullptr || *port_text == 0) return;
  const int port = std::atoi(port_text);
  if (port < 0 || port > 65535 || !net::StartUp()) return;
  net::Socket listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener == net::kInvalidSocket) return;
  sockaddr_in address = net::Loopback(static_cast<uint16_t>(port));
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::fprintf(stderr, "zhtsim: control port %d not available\n", port);
    net::CloseSocket(listener);
    return;
  }
  const unsigned bound = ntohs(address.sin_port);
  std::fprintf(stderr, "zhtsim: control port %u\n", bound);
  if (const char* port_file = std::getenv("ZHT_SIM_CONTROL_PORT_FILE"); port_file && *port_file) {
    // Written to a temporary name first so a reader never sees a partial number.
    const std::string temporary = std::string(port_file) + ".tmp";
    if (std::FILE* file = std::fopen(temporary.c_str(), "w")) {
      std::fprintf(file, "%u\n", bound);
      std::fclose(file);
      std::remove(port_file);
      std::rename(temporary.c_str(), port_file);
    }
  }
  std::thread(Serve, listener).detach();
}

}  // namespace

void EnsureControlServer() {
  static std::once_flag once;
  std::call_once(once, Start);
}

}  // namespace zhtsim
