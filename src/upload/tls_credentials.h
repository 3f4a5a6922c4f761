#pragma once
// What the TLS upload client trusts and presents in certificate mode: the
// authority file's certificates and the client's certificate chain and key,
// read from PEM files at each upload.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vbx {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// One upload's certificate-mode material; owned by that upload.
struct TlsCredentials {
  std::vector<X509Ptr> anchors;  // the only trusted authorities
  std::vector<X509Ptr> chain;    // client certificate first, then its chain
  EvpPkeyPtr key;                // belongs to chain.front()
};

// Every PEM block of type CERTIFICATE without header lines that parses as an
// X.509 certificate; other blocks and unparsable ones are skipped.
std::vector<X509Ptr> CertificatesFromPem(std::string_view pem);

// Loads the client pair: every CERTIFICATE block of `cert_pem` (at least one,
// all must parse) and the first private-key block of `key_pem` (PKCS #1 RSA,
// SEC 1 EC or PKCS #8; not encrypted), which must match the first
// certificate. Returns false with `error` set otherwise.
bool LoadKeyPair(std::string_view cert_pem, std::string_view key_pem, TlsCredentials* out,
                 std::string* error);

// Reads the three files named by configIni (m_UploadCAName, m_UploadCrtName,
// m_UploadPemName) into `out`. Returns 0, or -5333 ("ReadFile err: ..." or
// "AppendCertsFromPEM err" logged) or -5332 ("Loadx509keypair err: ..."
// logged). Prints "AppendCertsFromPEM OK" when the authorities were read.
int32_t LoadCertificateMode(TlsCredentials* out);

}  // namespace vbx
