#include "platform/port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace vbx::platform {
namespace {

struct Listener {
  std::string address;  // "0.0.0.0" or "127.0.0.1"
  long pid = 0;         // 0 while the owner is unknown
};

// IPv4 listeners on `port` bound to every address or to 127.0.0.1, by socket
// inode. /proc/net/tcp lines: "sl local rem st tx:rx tr:when retrnsmt uid
// timeout inode ...", addresses as hex "AAAAAAAA:PPPP" with the address in
// the kernel's byte order.
std::optional<std::map<unsigned long, Listener>> ReadListeners(int port) {
  std::ifstream table("/proc/net/tcp");
  if (!table) return std::nullopt;
  std::map<unsigned long, Listener> listeners;
  std::string line;
  std::getline(table, line);  // column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const size_t colon = local.find(':');
    if (state != "0A" || colon == std::string::npos) continue;  // 0A: LISTEN
    if (std::strtol(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    in_addr address{};
    address.s_addr =
        static_cast<in_addr_t>(std::strtoul(local.substr(0, colon).c_str(), nullptr, 16));
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) continue;
    const std::string dotted(text);
    if (dotted != "0.0.0.0" && dotted != "127.0.0.1") continue;
    listeners[inode] = Listener{dotted, 0};
  }
  return listeners;
}

// Finds the owners through every process's open descriptors ("socket:[N]"
// links). Processes of other users are skipped unless we may look into them
// (as root we may).
void FindOwners(std::map<unsigned long, Listener>& listeners) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
    const std::string name = proc->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fd_ec;
    for (fs::directory_iterator fd(proc->path() / "fd", fd_ec), fd_end; !fd_ec && fd != fd_end;
         fd.increment(fd_ec)) {
      std::error_code link_ec;
      const std::string target = fs::read_symlink(fd->path(), link_ec).string();
      unsigned long inode = 0;
      if (link_ec || std::sscanf(target.c_str(), "socket:[%lu]", &inode) != 1) continue;
      const auto found = listeners.find(inode);
      if (found != listeners.end() && found->second.pid == 0) {
        found->second.pid = std::strtol(name.c_str(), nullptr, 10);
      }
    }
  }
}

}  // namespace

std::optional<std::string> ListTcpListeners(int port) {
  std::optional<std::map<unsigned long, Listener>> listeners = ReadListeners(port);
  if (!listeners) return std::nullopt;
  if (listeners->empty()) return std::string();
  FindOwners(*listeners);
  std::string listing;
  for (const auto& [inode, listener] : *listeners) {
    // netstat -ano's columns; an owner we may not see shows as process 0.
    char line[160];
    const std::string local = listener.address + ":" + std::to_string(port);
    std::snprintf(line, sizeof line, "  TCP    %-23s%-23sLISTENING       %ld\r\n", local.c_str(),
                  "0.0.0.0:0", listener.pid);
    listing += line;
  }
  return listing;
}

}  // namespace vbx::platform
