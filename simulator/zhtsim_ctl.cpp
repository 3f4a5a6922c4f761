// zhtsim-ctl: sends one control command to the simulator's control port and
// prints the reply. Usage: zhtsim-ctl [-p PORT] COMMAND [ARGS...]; the port
// defaults to $ZHT_SIM_CONTROL_PORT. Exit status 1 when the simulator answers
// with an error, 2 when it can't be reached.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_socket.h"

int main(int argc, char** argv) {
  using namespace zhtsim;
  int first = 1;
  const char* port_text = std::getenv("ZHT_SIM_CONTROL_PORT");
  if (argc > 2 && std::strcmp(argv[1], "-p") == 0) {
    port_text = argv[2];
    first = 3;
  }
  if (port_text == nullptr || first >= argc) {
    std::fprintf(stderr, "usage: zhtsim-ctl [-p PORT] COMMAND [ARGS...]  (try: help)\n");
    return 2;
  }
  std::string command;
  for (int i = first; i < argc; ++i) command += (command.empty() ? "" : " ") + std::string(argv[i]);
  const int port = std::atoi(port_text);
  if (port <= 0 || port > 65535 || !net::StartUp()) {
    std::fprintf(stderr, "zhtsim-ctl: bad port %s\n", port_text);
    return 2;
  }
  net::Socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = net::Loopback(static_cast<uint16_t>(port));
  if (s == net::kInvalidSocket ||
      connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "zhtsim-ctl: can't reach the simulator on port %d\n", port);
    return 2;
  }
  net::SendAll(s, command + "\n");
  net::ShutdownWrite(s);
  const std::string reply = net::Receive(s, 0, 16 * 1024 * 1024);
  net::CloseSocket(s);
  std::fwrite(reply.data(), 1, reply.size(), stdout);
  return reply.rfind("error:", 0) == 0 ? 1 : 0;
}
