#pragma once
// The network side: one shared I/O runtime (a few threads) for every
// listener and connection, and a bounded pool for blocking work.

#include <string>

namespace vbx {

enum class Endpoint { kAjax, kWebSocket };

struct ListenerOptions {
  Endpoint endpoint = Endpoint::kAjax;
  int port = 0;
  bool tls = false;
  std::string cert_file;       // PEM: certificate then chain (TLS only)
  std::string key_file;        // PEM private key (TLS only)
  bool all_addresses = false;  // false: 127.0.0.1 and ::1 only
};

// Loads the TLS pair (TLS 1.0..1.3), binds and serves `options.endpoint`
// (EchoAJAX or EchoWebsocket for every path). Blocks the calling thread while
// serving and returns only when serving fails, with the error text (bind
// error, unreadable or mismatched certificate/key).
std::string ServeForever(const ListenerOptions& options);

}  // namespace vbx
