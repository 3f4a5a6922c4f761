/*
 * Reads certificate-mode TLS material from PEM files into owned OpenSSL objects. PemBlocks cuts
 * PEM text into decoded blocks. CertificatesFromPem filters those blocks leniently to get the
 * trust anchors, and LoadKeyPair filters them strictly to get the client chain and its key.
 * LoadCertificateMode reads the authority file first and only then the certificate and key files,
 * stopping at the first failure with its result code. OpenSSL's error queue is cleared after parse
 * attempts, so a later OpenSslError reports only its own failure.
 */
#include "upload/tls_credentials.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_access.h"
#include "protocol/result_codes.h"
#include "service/settings.h"
#include "service/trace.h"

namespace vbx {
namespace {

struct PemBlock {
  std::string type;
  // True when the block carried header lines before its base64 body, as a PEM-encrypted key does.
  bool has_headers = false;
  // The decoded body bytes.
  std::string der;
};

// Splits PEM text into its blocks. Each "-----BEGIN ...-----END ...-----"
// stretch is decoded on its own, so a damaged block is skipped and the
// search goes on after it.
std::vector<PemBlock> PemBlocks(std::string_view text) {
  std::vector<PemBlock> blocks;
  static constexpr std::string_view kBegin = "-----BEGIN ";
  static constexpr std::string_view kEnd = "-----END ";
  size_t pos = 0;
  while ((pos = text.find(kBegin, pos)) != std::string_view::npos) {
    size_t end = text.find(kEnd, pos + kBegin.size());
    if (end == std::string_view::npos) break;
    // These are the closing dashes of the END line; the stretch stops just after them.
    size_t end_dashes = text.find("-----", end + kEnd.size());
    if (end_dashes == std::string_view::npos) break;
    size_t stop = end_dashes + 5;
    std::string stretch(text.substr(pos, stop - pos));
    stretch += '\n';
    // Moving past this block before decoding it means a block that fails to decode does not stop
    // the search.
    pos = stop;

    BIO* bio = BIO_new_mem_buf(stretch.data(), static_cast<int>(stretch.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio, &name, &header, &data, &length) == 1) {
      blocks.push_back({name, header != nullptr && header[0] != '\0',
                        std::string(reinterpret_cast<char*>(data), length)});
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    BIO_free(bio);
    // Drops errors from a failed decode so they are not reported by a later OpenSslError.
    ERR_clear_error();
  }
  return blocks;
}

X509Ptr ParseCertificate(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // d2i_X509 returns null when the bytes are not a certificate, which gives an empty pointer.
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

std::string OpenSslError(const char* fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  // With nothing queued, the caller's fallback text is used.
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

bool ReadWholeFile(const std::string& path, std::string* content, std::string* error) {
  std::FILE* file = platform::OpenFile(path, "rb", error);
  if (file == nullptr) return false;
  // The content is cleared only after the file has opened.
  content->clear();
  char piece[16384];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) content->append(piece, n);
  bool failed = std::ferror(file) != 0;
  if (failed) *error = "read " + path + ": " + std::strerror(errno);
  std::fclose(file);
  return !failed;
}

}  // namespace

std::vector<X509Ptr> CertificatesFromPem(std::string_view pem) {
  std::vector<X509Ptr> certs;
  for (const PemBlock& block : PemBlocks(pem)) {
    // The anchors are read leniently: blocks with headers, or blocks that fail to parse, are
    // skipped rather than treated as errors.
    if (block.type != "CERTIFICATE" || block.has_headers) continue;
    if (X509Ptr cert = ParseCertificate(block.der)) certs.push_back(std::move(cert));
  }
  ERR_clear_error();
  return certs;
}

bool LoadKeyPair(std::string_view cert_pem, std::string_view key_pem, TlsCredentials* out,
                 std::string* error) {
  // Clearing first means a failure leaves no chain or key from an earlier call.
  out->chain.clear();
  out->key.reset();
  for (const PemBlock& block : PemBlocks(cert_pem)) {
    // Here any CERTIFICATE block that fails to parse fails the whole load, including blocks that
    // have headers.
    if (block.type != "CERTIFICATE") continue;
    X509Ptr cert = ParseCertificate(block.der);
    if (!cert) {
      *error = "x509: malformed certificate: " + OpenSslError("parse failed");
      return false;
    }
    out->chain.push_back(std::move(cert));
  }
  if (out->chain.empty()) {
    *error = "tls: failed to find any PEM data in certificate input";
    return false;
  }
  const PemBlock* key_block = nullptr;
  // key_blocks must outlive key_block, which points into it.
  std::vector<PemBlock> key_blocks = PemBlocks(key_pem);
  for (const PemBlock& block : key_blocks) {
    // Matches "PRIVATE KEY" and typed forms such as "RSA PRIVATE KEY" or "EC PRIVATE KEY"; only
    // the first match is used.
    if (block.type == "PRIVATE KEY" || block.type.ends_with(" PRIVATE KEY")) {
      key_block = &block;
      break;
    }
  }
  if (key_block == nullptr) {
    *error = "tls: failed to find any PEM data in key input";
    return false;
  }
  // Header lines mark a PEM-encrypted key, which is refused rather than decrypted.
  if (key_block->has_headers) {
    *error = "tls: encrypted private keys are not supported";
    return false;
  }
  // d2i_AutoPrivateKey reads PKCS #8 and the traditional RSA (PKCS #1) and
  // EC (SEC 1) forms.
  const auto* p = reinterpret_cast<const unsigned char*>(key_block->der.data());
  out->key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key_block->der.size())));
  if (!out->key) {
    *error = "tls: failed to parse private key: " + OpenSslError("unknown key form");
    return false;
  }
  // Only the first certificate is checked against the key; the rest of the chain is not compared.
  if (X509_check_private_key(out->chain.front().get(), out->key.get()) != 1) {
    ERR_clear_error();
    *error = "tls: private key does not match public key";
    return false;
  }
  return true;
}

int32_t LoadCertificateMode(TlsCredentials* out) {
  std::string ca_text;
  std::string error;
  // The authority file is read first, so a bad one is reported before the pair files are opened.
  if (!ReadWholeFile(configIni.m_UploadCAName, &ca_text, &error)) {
    LogPrint("ReadFile err: " + error);
    return kUploadCaFileFailed;
  }
  out->anchors = CertificatesFromPem(ca_text);
  if (out->anchors.empty()) {
    LogPrint("AppendCertsFromPEM err");
    return kUploadCaFileFailed;
  }
  Trace("AppendCertsFromPEM OK");
  std::string cert_text;
  std::string key_text;
  // The short-circuit stops at the first failing step, and error then holds that step's message.
  if (!ReadWholeFile(configIni.m_UploadCrtName, &cert_text, &error) ||
      !ReadWholeFile(configIni.m_UploadPemName, &key_text, &error) ||
      !LoadKeyPair(cert_text, key_text, out, &error)) {
    LogPrint("Loadx509keypair err: " + error);
    return kUploadClientCertFailed;
  }
  return 0;
}

}  // namespace vbx
