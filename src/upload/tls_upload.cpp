#include "upload/tls_upload.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "service/settings.h"
#include "upload/tls_credentials.h"
#include "upload/upload_transfer.h"

namespace vbx {
namespace {

// True when the client chain suits the authorities the server named in its
// certificate request: it named none, or one of the chain's certificates was
// issued by a named one.
bool ChainSuitsNamedAuthorities(SSL* ssl, const TlsCredentials& credentials) {
  const STACK_OF(X509_NAME)* named = SSL_get0_peer_CA_list(ssl);
  if (named == nullptr || sk_X509_NAME_num(named) == 0) return true;
  for (const X509Ptr& cert : credentials.chain) {
    for (int i = 0; i < sk_X509_NAME_num(named); ++i) {
      if (X509_NAME_cmp(X509_get_issuer_name(cert.get()), sk_X509_NAME_value(named, i)) == 0) {
        return true;
      }
    }
  }
  return false;
}

// Runs on the client when the server asks for a certificate. The pair goes
// on this connection only when it suits the server's authorities; otherwise
// the client answers with no certificate. A key the server's signature
// algorithms can't use is left out by OpenSSL itself.
int ChooseClientCertificate(SSL* ssl, void* user) {
  const auto& credentials = *static_cast<const TlsCredentials*>(user);
  if (!ChainSuitsNamedAuthorities(ssl, credentials)) return 1;
  if (SSL_use_certificate(ssl, credentials.chain.front().get()) != 1 ||
      SSL_use_PrivateKey(ssl, credentials.key.get()) != 1) {
    return 0;
  }
  for (size_t i = 1; i < credentials.chain.size(); ++i) {
    if (SSL_add1_chain_cert(ssl, credentials.chain[i].get()) != 1) return 0;
  }
  return 1;
}

// Runs for each connection's SSL_CTX after libcurl has set it up, so what is
// set here wins over libcurl's own choices. `user` is the upload's
// TlsCredentials, or null in system mode.
CURLcode ConfigureTlsContext(CURL*, void* ssl_ctx, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // Level 0 lets TLS 1.0/1.1 and their SHA-1 signatures through.
  SSL_CTX_set_security_level(ctx, 0);
  // Servers without secure-renegotiation support are still reached; a
  // renegotiation the server asks for is answered (OpenSSL's client default).
  SSL_CTX_set_options(ctx, SSL_OP_LEGACY_SERVER_CONNECT);
  auto* credentials = static_cast<TlsCredentials*>(user);
  if (credentials == nullptr) return CURLE_OK;

  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  for (const X509Ptr& anchor : credentials->anchors) X509_STORE_add_cert(store, anchor.get());
  SSL_CTX_set_cert_store(ctx, store);  // drops the store libcurl filled

  SSL_CTX_set_cert_cb(ctx, ChooseClientCertificate, credentials);
  return CURLE_OK;
}

}  // namespace

int32_t SSL_postFormDataWithSingleFile(int32_t myUploadID, const std::string& filePostURL,
                                       const std::string& filePath, const std::string& zdname,
                                       int32_t remove) {
  FormFields fields;
  int32_t prepared = PrepareUploadForm(filePostURL, filePath, "SSL err:", &fields);
  if (prepared != 0) return prepared;

  TlsCredentials credentials;
  bool certificate_mode = configIni.m_verify != 0;
  if (certificate_mode) {
    int32_t loaded = LoadCertificateMode(&credentials);
    if (loaded != 0) return loaded;
  }

  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                   static_cast<long>(CURL_SSLVERSION_TLSv1_0) | CURL_SSLVERSION_MAX_TLSv1_3);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, ConfigureTlsContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, certificate_mode ? &credentials : nullptr);
  if (certificate_mode) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  } else {
    // On Windows this takes the system store's roots; elsewhere libcurl's
    // default bundle is the system's.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  }
  UploadClient client;
  client.easy = easy;
  client.error_prefix = "SSL err:";
  int32_t result =
      SendUploadForm(client, myUploadID, filePostURL, filePath, zdname, remove, fields);
  curl_easy_cleanup(easy);
  return result;
}

}  // namespace vbx
