/*
 * Runs one streamed multipart upload of a .wav recording with libcurl and turns the answer into a
 * result and an event. PrepareUploadForm comes first: it checks the extension, validates the
 * address and reads the form fields. SendUploadForm then has a producer thread write the form into
 * a BodyPipe, which libcurl's read callback drains on the calling thread, while the header and
 * body callbacks fill one Exchange. Redirects are followed by hand, and the final body decides the
 * event.
 */
#include "upload/upload_transfer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

#include "events/event_ring.h"
#include "platform/file_access.h"
#include "protocol/result_codes.h"
#include "service/trace.h"
#include "upload/body_pipe.h"
#include "upload/form_producer.h"
#include "upload/multipart_writer.h"

namespace vbx {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr int kMaxRedirects = 10;
// libcurl hands its read callback at most this much per call; larger pieces
// mean fewer hand-overs between the producer and the sending thread.
constexpr long kUploadBufferSize = 512 * 1024;

// Atomic: set from any thread, and read once per request when that request's options are set.
std::atomic<long> stall_seconds{120};

// What one request got back. Reset before each request of a redirect chain.
struct Exchange {
  std::string body;
  bool final_status = false;  // the latest status line is not 1xx
  bool headers_done = false;  // the final answer's header section is complete
};

// Takes whatever the pipe hands over, up to size * count bytes; to libcurl, a return of 0 ends the
// body.
size_t ReadBody(char* out, size_t size, size_t count, void* pipe) {
  return static_cast<BodyPipe*>(pipe)->Read(out, size * count);
}

// libcurl passes every line of every response, 1xx interim ones included. "HTTP/1.1 100 Continue"
// leaves final_status false, so its blank line is ignored; "HTTP/1.1 200 OK" followed by "\r\n"
// sets headers_done.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    size_t space = line.find(' ');
    exchange->final_status =
        space != std::string_view::npos && space + 1 < line.size() && line[space + 1] != '1';
    exchange->headers_done = false;
  } else if (line == "\r\n" || line == "\n") {
    if (exchange->final_status) exchange->headers_done = true;
  }
  return size * count;
}

// The redirect loop resets the Exchange, so only the last response's body remains.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Exchange*>(user)->body.append(data, size * count);
  return size * count;
}

std::string TransferError(CURLcode code, const char* error_buffer, const char* method,
                          const std::string& url) {
  std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  return std::string(method) + " \"" + url + "\": " + detail;
}

// Case-insensitive: "rec.WAV" passes; "wav" and "rec.wave" fail.
bool EndsWithWav(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view tail = path.substr(path.size() - 4);
  static constexpr std::string_view kWav = ".wav";
  for (size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kWav[i]) return false;
  }
  return true;
}

void PostOutcome(int32_t type, int32_t myUploadID, int32_t result, const std::string& body) {
  ProcEventCallback(0, 0, type, myUploadID, result, 0, body.empty() ? nullptr : body.c_str(),
                    nullptr);
}

void RemoveRecording(const std::string& filePath) {
  std::string error;
  if (platform::RemoveFile(filePath, &error)) {
    LogPrint("删除录音" + filePath + "成功。\r\n");
  } else {
    LogPrint("删除录音" + filePath + "失败：" + error + "\r\n");
  }
}

}  // namespace

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetUploadStallSeconds(long seconds) { stall_seconds = seconds; }
long UploadStallSeconds() { return stall_seconds; }

// Substring test on the lower-cased body, so "Upload OK" anywhere in it counts.
bool IsUploadConfirmed(std::string_view body, std::string_view zdname) {
  if (zdname == "file" && body.empty()) return true;
  std::string lower(body);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("upload ok") != std::string::npos ||
         lower.find("result:1") != std::string::npos;
}

int32_t PrepareUploadForm(const std::string& filePostURL, const std::string& filePath,
                          std::string_view error_prefix, FormFields* fields) {
  if (!EndsWithWav(filePath)) return kUploadNotWav;
  EnsureCurlGlobalInit();
  // The handle only validates the address and is freed at once; the fields come from the original
  // string.
  CURLU* parsed = curl_url();
  CURLUcode parse_result =
      curl_url_set(parsed, CURLUPART_URL, filePostURL.c_str(), CURLU_ALLOW_SPACE);
  curl_url_cleanup(parsed);
  if (parse_result != CURLUE_OK) {
    LogPrint(std::string(error_prefix) + "parse \"" + filePostURL +
             "\": " + curl_url_strerror(parse_result) + "\r\n");
    return kResultBadUploadAddress;
  }
  *fields = ParseFormFields(filePostURL);
  Trace(FormFieldsLine(*fields));
  return 0;
}

int32_t SendUploadForm(const UploadClient& client, int32_t myUploadID,
                       const std::string& filePostURL, const std::string& filePath,
                       const std::string& zdname, int32_t remove, const FormFields& fields) {
  // The boundary is made before the producer starts, so this path has no thread to join.
  std::string boundary;
  if (!NewBoundary(&boundary)) {
    LogPrint("err21:crypto/rand: no random bytes\r\n");
    return kUploadPartFailed;
  }
  BodyPipe pipe;
  int32_t produced = 0;
  // pipe, boundary and produced are captured by reference, so each return below joins the producer
  // first; produced is read only after the join.
  std::thread producer([&] { produced = ProduceForm(pipe, boundary, fields, zdname, filePath); });

  CURL* easy = client.easy;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Content-Type: " + FormContentType(boundary)).c_str());
  headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip

  Exchange exchange;
  curl_easy_setopt(easy, CURLOPT_URL, filePostURL.c_str());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadBody);
  curl_easy_setopt(easy, CURLOPT_READDATA, &pipe);
  curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Works with the next option: staying under 1 byte per second for UploadStallSeconds() seconds
  // aborts the transfer.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, UploadStallSeconds());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed here rather than by libcurl, so that a 307 or 308
  // (which would need the streamed body again) ends as the final answer.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  if (client.prepare_request) client.prepare_request(easy, filePostURL);

  CURLcode code = curl_easy_perform(easy);
  // The client is done with the request body: a producer still writing fails.
  pipe.CloseReader();

  std::string failure;
  std::string url = filePostURL;
  const char* method = "Post";
  // Only 301, 302 and 303 with a Location are followed, each as a GET with no body; any other
  // status, 307 and 308 included, is the final answer. Each hop resets the Exchange and the error
  // buffer.
  for (int redirects = 0; code == CURLE_OK;) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    if ((status != 301 && status != 302 && status != 303) ||
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
      break;
    }
    // The eleventh hop ends the loop with a failure while code stays CURLE_OK.
    if (++redirects > kMaxRedirects) {
      failure = "Get \"" + std::string(location) + "\": stopped after 10 redirects";
      break;
    }
    url = location;
    method = "Get";
    exchange = Exchange{};
    error_buffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps the form's Content-Type and chunked headers off the GETs.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    if (client.prepare_request) client.prepare_request(easy, url);
    code = curl_easy_perform(easy);
  }
  if (code != CURLE_OK) failure = TransferError(code, error_buffer, method, url);
  // Failed before a complete answer arrived (or the redirect limit hit):
  // the POST failed. Failed inside the answer's body: the answer is unreadable.
  bool post_failed = !failure.empty() && (code == CURLE_OK || !exchange.headers_done);
  // The client's handle outlives this call, so the stack buffer and the list freed next are
  // detached from it first.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);

  if (post_failed) {
    LogPrint(std::string(client.error_prefix) + failure + "\r\n");
    producer.join();
    return kUploadPostFailed;
  }
  producer.join();
  // A producer failure outranks both an unreadable answer and the server's verdict.
  if (produced < 0) return produced;
  if (!failure.empty()) {
    LogPrint(std::string(client.error_prefix) + failure + "\r\n");
    return 0;
  }

  const std::string& body = exchange.body;
  Trace(body);
  if (zdname == "file" && !body.empty()) LogPrint(body + "\n");
  if (!IsUploadConfirmed(body, zdname)) {
    PostOutcome(kEventUploadNotConfirmed, myUploadID, 0, body);
    return 0;
  }
  PostOutcome(kEventUploadConfirmed, myUploadID, 1, body);
  // Only a confirmed upload with remove exactly 1 deletes the recording.
  if (remove == 1) RemoveRecording(filePath);
  return myUploadID;
}

}  // namespace vbx
