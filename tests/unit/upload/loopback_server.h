#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the upload tests: records every
// request as it arrived (head, de-chunked body) and answers as the test says.
// Optional TLS with chosen protocol versions and a required client certificate.

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vbx::test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased
  bool chunked = false;
  std::string body;  // de-chunked
};

struct Answer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool stall = false;  // never answer; wait until the client goes away
};

struct TlsSetup {
  std::string cert_file;
  std::string key_file;
  std::string client_ca_file;  // non-empty: a client certificate is required
  int min_version = 0;         // e.g. TLS1_VERSION; 0: library default
  int max_version = 0;
  // Authorities named in the certificate request ("": none named).
  std::string named_authorities_file{};
};

class LoopbackServer {
 public:
  using Handler = std::function<Answer(const RecordedRequest&)>;

  explicit LoopbackServer(Handler handler, const TlsSetup* tls = nullptr);
  ~LoopbackServer();

  uint16_t port() const { return port_; }
  std::string Url(const std::string& path_and_query) const;
  std::vector<RecordedRequest> Requests() const;
  int Connections() const;  // accepted so far

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  bool tls_ = false;
};

// A loopback port that nothing listens on (bound and released at once).
uint16_t UnusedPort();

}  // namespace vbx::test
