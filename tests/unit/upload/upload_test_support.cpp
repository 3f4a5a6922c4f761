/*
 * Supplies the fixtures shared by the upload tests: a uniquely named temp folder deleted along
 * with its object, and a log capture that installs a writer for the logger while it lives. It also
 * builds a PKI once by running the openssl command line. Pki() creates the folder and the files on
 * its first call and keeps both until the program ends, so every test shares one set of
 * certificates and keys.
 */
#include "upload_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "service/trace.h"

namespace vbx::test {
namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::random_device random;
  // A random number in the name keeps concurrent runs apart; create_directories does not fail when
  // the folder already exists.
  path_ = fs::temp_directory_path() / ("vbx-upload-" + std::to_string(random()));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& content) const {
  fs::path file = path_ / name;
  // The temporary ofstream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(file, std::ios::binary) << content;
  return file.string();
}

LogCapture::LogCapture() {
  // The writer may be called from any logging thread, such as a server's io thread, hence the
  // lock.
  SetLogFileWriter([this](std::string_view line) {
    std::lock_guard lock(mu_);
    lines_.emplace_back(line);
    return true;
  });
}

LogCapture::~LogCapture() { SetLogFileWriter(nullptr); }

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

bool LogCapture::HasLineStarting(const std::string& start) const {
  // Each line begins with a timestamp of LogTimePrefix's length, so the match starts right after
  // it.
  const size_t prefix = LogTimePrefix().size();
  for (const std::string& line : Lines()) {
    if (line.compare(prefix, start.size(), start) == 0) return true;
  }
  return false;
}

namespace {

// Output is discarded. A nonzero exit marks the running test as failed, but building the PKI
// carries on.
void Run(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) {
    ADD_FAILURE() << "failed: " << command;
  }
}

TestPki MakePki(const fs::path& dir) {
  auto at = [&](const char* name) { return (dir / name).string(); };
  TestPki pki;
  // P-256 EC keys, written without a passphrase.
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // Authorities.
  Run("openssl req -x509 " + ec + " -keyout " + at("ca.key") + " -out " + at("ca.crt") +
      " -days 30 -subj /CN=vbx-test-ca");
  Run("openssl req -x509 " + ec + " -keyout " + at("other-ca.key") + " -out " + at("other-ca.crt") +
      " -days 30 -subj /CN=vbx-other-ca");
  // Leaves signed by the private authority.
  auto leaf = [&](const std::string& name, const std::string& key_options,
                  const std::string& subject, const std::string& san) {
    // Each leaf gets its own key and request; a subjectAltName is added only when san is not
    // empty.
    Run("openssl req -new " + key_options + " -keyout " + at((name + ".key").c_str()) + " -out " +
        at((name + ".csr").c_str()) + " -subj " + subject +
        (san.empty() ? "" : " -addext subjectAltName=" + san));
    // -copy_extensions copy carries the request's subjectAltName into the signed certificate,
    // where the host-name checks read it.
    Run("openssl x509 -req -in " + at((name + ".csr").c_str()) + " -CA " + at("ca.crt") +
        " -CAkey " + at("ca.key") + " -CAcreateserial -days 30 -copy_extensions copy -out " +
        at((name + ".crt").c_str()));
  };
  leaf("server", ec, "/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost");
  leaf("other-host", ec, "/CN=other.example", "DNS:other.example");
  leaf("client", ec, "/CN=vbx-client", "");
  leaf("rsa-client", "-newkey rsa:2048 -nodes", "/CN=vbx-rsa-client", "");
  // openssl ec writes the EC key in SEC 1 form, openssl pkey writes it in PKCS #8, and rsa
  // -traditional writes the RSA key in PKCS #1.
  Run("openssl ec -in " + at("client.key") + " -out " + at("client-sec1.key"));
  Run("openssl pkey -in " + at("client.key") + " -out " + at("client-pkcs8.key"));
  Run("openssl rsa -traditional -in " + at("rsa-client.key") + " -out " +
      at("rsa-client-pkcs1.key"));
  Run("openssl req -x509 " + ec + " -keyout " + at("self.key") + " -out " + at("self.crt") +
      " -days 30 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");

  pki.ca_cert = at("ca.crt");
  pki.other_ca_cert = at("other-ca.crt");
  pki.server_cert = at("server.crt");
  pki.server_key = at("server.key");
  pki.client_cert = at("client.crt");
  pki.client_key_sec1 = at("client-sec1.key");
  pki.client_key_pkcs8 = at("client-pkcs8.key");
  pki.rsa_client_cert = at("rsa-client.crt");
  pki.rsa_client_key_pkcs1 = at("rsa-client-pkcs1.key");
  pki.self_signed_cert = at("self.crt");
  pki.self_signed_key = at("self.key");
  pki.other_host_cert = at("other-host.crt");
  pki.other_host_key = at("other-host.key");
  return pki;
}

}  // namespace

const TestPki& Pki() {
  // Function-local statics are built on the first call, and C++ makes that initialization
  // thread-safe. The folder is removed only at program exit, after every test has run.
  static const ScratchDir dir;
  static const TestPki pki = MakePki(dir.path());
  return pki;
}

}  // namespace vbx::test
