/*
 * Builds a server TLS context from two PEM files. Both files are first read whole into memory. The
 * context is then set to TLS 1.0 to 1.3 at security level 0, and the certificate chain and key are
 * loaded from those buffers and checked against each other. Each failing step sets the error text
 * and returns null before the next step runs.
 */
#include "web/tls_context.h"

#include <openssl/ssl.h>

#include <cstdio>

#include "platform/file_access.h"

namespace vbx::web {
namespace {

// Read through the platform layer so that UTF-8 paths work on every system.
bool ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
  std::string open_error;
  std::FILE* file = platform::OpenFile(path, "rb", &open_error);
  if (!file) {
    *error = "open " + path + ": " + open_error;
    return false;
  }
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->append(chunk, n);
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) *error = "read " + path + ": read error";
  return !failed;
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const std::string& cert_file,
                                                                const std::string& key_file,
                                                                std::string* error) {
  std::string cert, key;
  // This is a short circuit: when the certificate file cannot be read, the key file is never
  // opened and `error` names the certificate path.
  if (!ReadWholeFile(cert_file, &cert, error) || !ReadWholeFile(key_file, &key, error)) {
    return nullptr;
  }
  auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  // OpenSSL 3 refuses TLS 1.0 and 1.1 at its default security level; older
  // browsers and clients still get them, as configured.
  SSL_CTX_set_cipher_list(native, "DEFAULT:@SECLEVEL=0");
  context->set_options(boost::asio::ssl::context::default_workarounds |
                       boost::asio::ssl::context::single_dh_use);
  boost::system::error_code ec;
  context->use_certificate_chain(boost::asio::buffer(cert), ec);
  if (ec) {
    *error = "tls: failed to load certificate " + cert_file + ": " + ec.message();
    return nullptr;
  }
  context->use_private_key(boost::asio::buffer(key), boost::asio::ssl::context::pem, ec);
  if (ec) {
    *error = "tls: failed to load private key " + key_file + ": " + ec.message();
    return nullptr;
  }
  // Returns 1 only when the loaded private key matches the public key of the loaded certificate.
  if (SSL_CTX_check_private_key(native) != 1) {
    *error = "tls: private key does not match public key";
    return nullptr;
  }
  return context;
}

}  // namespace vbx::web
