#pragma once
// The TLS server context of a listener: TLS 1.0 to 1.3, a PEM certificate
// chain and its PEM private key.

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace vbx::web {

// Loads the pair. On failure returns null with `error` set: an unreadable
// file ("open <path>: <system text>"), no PEM data, or a key that does not
// match the certificate.
std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const std::string& cert_file,
                                                                const std::string& key_file,
                                                                std::string* error);

}  // namespace vbx::web
