#include "upload/http_upload.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "upload/proxy_environment.h"
#include "upload/upload_transfer.h"

namespace vbx {
namespace {

constexpr long kMaxIdleSeconds = 90;
constexpr long kMaxIdleConnections = 100;

// The process's one plain-upload client: a libcurl share holding the
// connection pool and DNS cache for every upload's handle. Lives until exit.
class SharedHttpClient {
 public:
  SharedHttpClient() : proxies_(ProxyEnvironment::FromProcess()) {
    EnsureCurlGlobalInit();
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }

  // A handle for one upload, using the shared pool; the caller cleans it up.
  CURL* NewHandle() const {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kMaxIdleSeconds);
    curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, kMaxIdleConnections);
    return easy;
  }

  // Sets the proxy for the next request to `url`.
  void ChooseProxy(CURL* easy, const std::string& url) const {
    std::string proxy;
    CURLU* parsed = curl_url();
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      proxy = ProxyFor(proxies_, scheme, host);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    // An empty proxy text makes libcurl connect directly (and ignore its own
    // reading of the environment).
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, proxies_.no_proxy.c_str());
  }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedHttpClient*>(self)->locks_[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedHttpClient*>(self)->locks_[data].unlock();
  }

  ProxyEnvironment proxies_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

const SharedHttpClient& SharedClient() {
  static const SharedHttpClient* client = new SharedHttpClient();  // never destroyed
  return *client;
}

}  // namespace

int32_t postFormDataWithSingleFile(int32_t myUploadID, const std::string& filePostURL,
                                   const std::string& filePath, const std::string& zdname,
                                   int32_t remove) {
  FormFields fields;
  int32_t prepared = PrepareUploadForm(filePostURL, filePath, "err:", &fields);
  if (prepared != 0) return prepared;
  const SharedHttpClient& shared = SharedClient();
  UploadClient client;
  client.easy = shared.NewHandle();
  client.prepare_request = [&shared](CURL* easy, const std::string& url) {
    shared.ChooseProxy(easy, url);
  };
  client.error_prefix = "err:";
  int32_t result =
      SendUploadForm(client, myUploadID, filePostURL, filePath, zdname, remove, fields);
  curl_easy_cleanup(client.easy);
  return result;
}

}  // namespace vbx
