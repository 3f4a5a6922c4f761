// The TLS upload against real TLS servers on loopback, with certificates made
// by the test: both verification modes, client certificates in every key
// form, TLS 1.0, and the certificate-file failures that stop an upload
// before it connects.

#include "upload/tls_upload.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fstream>
#include <sstream>

#include "loopback_server.h"
#include "protocol/result_codes.h"
#include "service/settings.h"
#include "upload/tls_credentials.h"
#include "upload_test_support.h"

namespace vbx {
namespace {

using test::Answer;
using test::LoopbackServer;
using test::Pki;
using test::RecordedRequest;
using test::TlsSetup;

// Reads the whole file in binary mode, so PEM text is copied byte for byte, line endings included.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every server here uses this handler, which sends a 200 with a short body, so an upload's result
// depends only on the TLS outcome.
Answer UploadOk(const RecordedRequest&) {
  Answer answer;
  answer.body = "upload ok";
  return answer;
}

class TlsUploadTest : public ::testing::Test {
 protected:
  // configIni is global and each test changes it. SetUp saves a copy and TearDown restores it, so
  // tests do not depend on their order.
  void SetUp() override { saved_ = configIni; }
  void TearDown() override { configIni = saved_; }

  // Verification mode 1, in which the upload uses the given authority file and presents the given
  // client certificate and key.
  void CertificateMode(const std::string& ca, const std::string& cert, const std::string& key) {
    configIni.m_verify = 1;
    configIni.m_UploadCAName = ca;
    configIni.m_UploadCrtName = cert;
    configIni.m_UploadPemName = key;
  }

  // Uploads a fresh r.wav holding only "RIFF" under id 77. The tests read a return of 77 as
  // success and any other value as a failure code.
  int32_t Upload(const std::string& url) {
    return SSL_postFormDataWithSingleFile(77, url, scratch_.Write("r.wav", "RIFF"), "filedata1", 0);
  }

  ConfigINI saved_;
  test::ScratchDir scratch_;
  test::LogCapture log_;
};

TEST_F(TlsUploadTest, CertificateModePresentsClientCertificateInEveryKeyForm) {
  // The third field makes the server require a client certificate issued by ca_cert, so an upload
  // succeeds only if the client sends its pair.
  TlsSetup tls{Pki().server_cert, Pki().server_key, Pki().ca_cert};
  LoopbackServer server(UploadOk, &tls);
  // Covers an EC key in SEC 1 and in PKCS #8 form and an RSA key in PKCS #1 form; streaming key
  // names the failing file.
  const std::pair<std::string, std::string> pairs[] = {
      {Pki().client_cert, Pki().client_key_sec1},
      {Pki().client_cert, Pki().client_key_pkcs8},
      {Pki().rsa_client_cert, Pki().rsa_client_key_pkcs1},
  };
  for (const auto& [cert, key] : pairs) {
    CertificateMode(Pki().ca_cert, cert, key);
    EXPECT_EQ(Upload(server.Url("/up?id=1")), 77) << key;
  }
  // All three uploads go to this one server, so one request is recorded per pair.
  EXPECT_EQ(server.Requests().size(), 3u);
}

// The pair goes only to a server that names no authority or names the one
// that issued it; to any other the client answers with no certificate, which
// a server that requires one refuses.
TEST_F(TlsUploadTest, ClientCertificateGoesOnlyWhereItsAuthorityIsNamed) {
  // Each naming case runs twice, with the server capped first at TLS 1.3 and then at TLS 1.2.
  const struct {
    const char* named;
    int max_version;
    bool sent;
  } cases[] = {
      {"issuer", TLS1_3_VERSION, true},
      {"issuer", TLS1_2_VERSION, true},
      {"other", TLS1_3_VERSION, false},
      {"other", TLS1_2_VERSION, false},
  };
  for (const auto& c : cases) {
    const std::string named =
        std::string(c.named) == "issuer" ? Pki().ca_cert : Pki().other_ca_cert;
    // In order: certificate, key, required client authority ca_cert, no minimum version, the
    // case's maximum, and the file whose authorities are named in the certificate request.
    TlsSetup tls{Pki().server_cert, Pki().server_key, Pki().ca_cert, 0, c.max_version, named};
    LoopbackServer server(UploadOk, &tls);
    CertificateMode(Pki().ca_cert, Pki().client_cert, Pki().client_key_pkcs8);
    const int32_t result = Upload(server.Url("/up?id=1"));
    // When the certificate is withheld, the server refuses the handshake, so the result is not 77
    // and nothing is recorded.
    EXPECT_EQ(result == 77, c.sent) << c.named << " " << c.max_version << ": " << result;
    EXPECT_EQ(server.Requests().size(), c.sent ? 1u : 0u) << c.named << " " << c.max_version;
  }
}

TEST_F(TlsUploadTest, SystemModeRefusesPrivateAndSelfSignedServers) {
  // Mode 0 checks the server against the system's trusted authorities, which hold neither the test
  // authority nor the self-signed certificate.
  configIni.m_verify = 0;
  // An empty client_ca_file means these servers ask for no client certificate, so a refusal can
  // only come from the client's check of the server.
  TlsSetup private_ca{Pki().server_cert, Pki().server_key, ""};
  TlsSetup self_signed{Pki().self_signed_cert, Pki().self_signed_key, ""};
  for (const TlsSetup* tls : {&private_ca, &self_signed}) {
    LoopbackServer server(UploadOk, tls);
    EXPECT_EQ(Upload(server.Url("/")), kUploadPostFailed) << tls->cert_file;
    EXPECT_TRUE(server.Requests().empty());
  }
  // The fixture's capture spans both uploads; at least one "SSL err:" line must appear.
  EXPECT_TRUE(log_.HasLineStarting("SSL err:"));
}

// Each case has exactly one flaw. Either the authority file does not cover the server, or a
// trusted certificate is issued for other.example while the URL names 127.0.0.1.
TEST_F(TlsUploadTest, CertificateModeTrustsOnlyTheAuthorityFileAndChecksTheHostName) {
  TlsSetup other_host{Pki().other_host_cert, Pki().other_host_key, ""};
  TlsSetup good{Pki().server_cert, Pki().server_key, ""};
  struct Case {
    const TlsSetup* tls;
    std::string ca;
  };
  const Case cases[] = {
      {&good, Pki().other_ca_cert},  // the server's authority is not in the file
      {&other_host, Pki().ca_cert},  // trusted chain, wrong host name
  };
  for (const Case& c : cases) {
    LoopbackServer server(UploadOk, c.tls);
    CertificateMode(c.ca, Pki().client_cert, Pki().client_key_sec1);
    EXPECT_EQ(Upload(server.Url("/")), kUploadPostFailed) << c.ca;
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(TlsUploadTest, ReachesTls10OnlyServerThatAsksNoClientCertificate) {
  // With min and max both TLS1_VERSION, the server speaks only TLS 1.0, and with no client_ca_file
  // it asks for no certificate.
  TlsSetup tls{Pki().server_cert, Pki().server_key, "", TLS1_VERSION, TLS1_VERSION};
  LoopbackServer server(UploadOk, &tls);
  CertificateMode(Pki().ca_cert, Pki().client_cert, Pki().client_key_sec1);
  // Certificate mode is set, but the server never asks for the client certificate; success shows
  // the upload still completes a TLS 1.0 handshake.
  EXPECT_EQ(Upload(server.Url("/")), 77);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(TlsUploadTest, CertificateFileFailuresStopBeforeConnecting) {
  // A readable PEM file holding only a private key, so it supplies no certificate for the
  // authority list.
  std::string key_only = scratch_.Write("key-only.pem", ReadText(Pki().client_key_pkcs8));
  // The path is never created, so reading it fails.
  std::string missing = (scratch_.path() / "missing.pem").string();
  struct Case {
    std::string ca, cert, key;
    int32_t result;
    std::string line;
  };
  // Each case pairs an expected code with the log line for the failing step. The last case pairs
  // the EC client certificate with the RSA key, so the two do not belong together.
  const Case cases[] = {
      {missing, Pki().client_cert, Pki().client_key_sec1, kUploadCaFileFailed, "ReadFile err: "},
      {key_only, Pki().client_cert, Pki().client_key_sec1, kUploadCaFileFailed,
       "AppendCertsFromPEM err"},
      {Pki().ca_cert, Pki().client_cert, missing, kUploadClientCertFailed, "Loadx509keypair err: "},
      {Pki().ca_cert, missing, Pki().client_key_sec1, kUploadClientCertFailed,
       "Loadx509keypair err: "},
      {Pki().ca_cert, Pki().client_cert, Pki().rsa_client_key_pkcs1, kUploadClientCertFailed,
       "Loadx509keypair err: "},
  };
  // Nothing listens on the port: had the upload connected, it would be -5356.
  std::string url = "https://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/";
  for (const Case& c : cases) {
    // A fresh capture for each case, so each log check sees only that case's lines.
    test::LogCapture log;
    CertificateMode(c.ca, c.cert, c.key);
    EXPECT_EQ(Upload(url), c.result) << c.line;
    EXPECT_TRUE(log.HasLineStarting(c.line)) << c.line;
  }
}

TEST_F(TlsUploadTest, NonWavPathFailsBeforeAnyCertificateFileIsRead) {
  // The authority path does not exist, so reading it would log an error; an empty log shows the
  // .mp3 path was refused first.
  CertificateMode((scratch_.path() / "missing.pem").string(), "", "");
  EXPECT_EQ(SSL_postFormDataWithSingleFile(1, "https://127.0.0.1:1/", "x.mp3", "file", 0),
            kUploadNotWav);
  EXPECT_TRUE(log_.Lines().empty());
}

// Only the last two blocks must count. Before them come a private key, a block that is not base64,
// a base64 block that is no certificate, and a copy of the authority carrying PEM headers; all are
// skipped.
TEST(TlsCredentialsTest, AuthorityFileSkipsBlocksThatAreNotPlainCertificates) {
  std::string ca = ReadText(Pki().ca_cert);
  std::string other = ReadText(Pki().other_ca_cert);
  std::string with_headers = ca;
  // Inserts a PEM header line and a blank line right after the BEGIN line, so this copy becomes a
  // block with headers.
  with_headers.insert(with_headers.find('\n') + 1, "Proc-Type: 4,ENCRYPTED\n\n");
  std::string text = ReadText(Pki().client_key_pkcs8) +
                     "-----BEGIN CERTIFICATE-----\n!!not base64!!\n-----END CERTIFICATE-----\n" +
                     "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" +
                     with_headers + "junk between blocks\n" + ca + other;
  EXPECT_EQ(CertificatesFromPem(text).size(), 2u);
  // A file holding only a key yields no certificates.
  EXPECT_TRUE(CertificatesFromPem(ReadText(Pki().client_key_sec1)).empty());
}

TEST(TlsCredentialsTest, KeyPairTakesWholeChainAndRejectsEncryptedKeys) {
  TlsCredentials credentials;
  std::string error;
  // A leaf followed by its issuer, so the loaded chain must hold two entries.
  std::string chain = ReadText(Pki().client_cert) + ReadText(Pki().ca_cert);
  ASSERT_TRUE(LoadKeyPair(chain, ReadText(Pki().client_key_pkcs8), &credentials, &error)) << error;
  EXPECT_EQ(credentials.chain.size(), 2u);

  std::string encrypted = ReadText(Pki().client_key_sec1);
  // PEM headers mark the key as encrypted; LoadKeyPair must refuse it and fill in error.
  encrypted.insert(
      encrypted.find('\n') + 1,
      "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00000000000000000000000000000000\n\n");
  EXPECT_FALSE(LoadKeyPair(chain, encrypted, &credentials, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vbx
