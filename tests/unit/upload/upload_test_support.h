#pragma once
// Shared pieces of the upload tests: a scratch folder, captured log lines and
// a test PKI made with the openssl command line.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vbx::test {

// A fresh folder under the system's temp folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `name` in the folder and returns the full path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Captures the logger's lines for as long as it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> Lines() const;
  // True when some line, after its date prefix, starts with `start`.
  bool HasLineStarting(const std::string& start) const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

// Certificates and keys for the TLS tests, made once per test program.
struct TestPki {
  std::string ca_cert;        // the private authority
  std::string other_ca_cert;  // an authority that signed nothing here
  std::string server_cert;    // for 127.0.0.1, signed by ca_cert
  std::string server_key;
  std::string client_cert;       // client chain: leaf signed by ca_cert
  std::string client_key_sec1;   // EC key, SEC 1 form
  std::string client_key_pkcs8;  // the same key, PKCS #8
  std::string rsa_client_cert;   // RSA client leaf signed by ca_cert
  std::string rsa_client_key_pkcs1;
  std::string self_signed_cert;  // for 127.0.0.1, signed by itself
  std::string self_signed_key;
  std::string other_host_cert;  // signed by ca_cert, for other.example only
  std::string other_host_key;
};
const TestPki& Pki();

}  // namespace vbx::test
