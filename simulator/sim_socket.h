#pragma once
// The few loopback TCP calls that the control port and zhtsim-ctl need, over
// BSD sockets or Winsock.

#include <cstdint>
#include <string>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zhtsim::net {

#if defined(_WIN32)
using Socket = SOCKET;
inline constexpr Socket kInvalidSocket = INVALID_SOCKET;
inline void CloseSocket(Socket s) { closesocket(s); }
inline bool StartUp() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
inline void ShutdownWrite(Socket s) { shutdown(s, SD_SEND); }
#else
using Socket = int;
inline constexpr Socket kInvalidSocket = -1;
inline void CloseSocket(Socket s) { close(s); }
inline bool StartUp() { return true; }
inline void ShutdownWrite(Socket s) { shutdown(s, SHUT_WR); }
#endif

inline sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline bool SendAll(Socket s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until `stop` is found (when given) or the peer closes, at most `limit` bytes.
inline std::string Receive(Socket s, char stop, size_t limit) {
  std::string data;
  char buffer[4096];
  while (data.size() < limit) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
    if (stop != 0 && data.find(stop) != std::string::npos) break;
  }
  return data;
}

}  // namespace zhtsim::net
