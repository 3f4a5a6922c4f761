// bench_upload: upload throughput and memory: streams one big WAV file (1 GiB unless
// argv[1] gives a size in MiB) to a sink server on loopback, first with
// postFormDataWithSingleFile, then with the curl command line posting the same
// file as a multipart form to the same server, and prints both rates, their
// ratio (goal: at least 0.9) and this process's peak resident memory above
// its idle size during our upload (goal: under 16 MiB).
//
// Linux only: the sink runs in a forked child and memory is read from /proc.

#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "upload/http_upload.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Reads one request (Content-Length or chunked body), discards the body and
// answers "upload ok"; keeps the connection for the next request.
void ServeConnection(tcp::socket socket) {
  std::vector<char> block(1 << 20);
  std::string pending;
  boost::system::error_code error;
  auto fill = [&]() -> bool {
    size_t n = socket.read_some(asio::buffer(block), error);
    if (error) return false;
    pending.append(block.data(), n);
    return true;
  };
  for (;;) {
    size_t head_end;
    while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return;
    }
    std::string head = pending.substr(0, head_end + 4);
    pending.erase(0, head_end + 4);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.find("expect: 100-continue") != std::string::npos) {
      asio::write(socket, asio::buffer(std::string("HTTP/1.1 100 Continue\r\n\r\n")), error);
    }
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
      for (;;) {
        size_t line_end;
        while ((line_end = pending.find("\r\n")) == std::string::npos) {
          if (!fill()) return;
        }
        size_t size = std::stoull(pending.substr(0, line_end), nullptr, 16);
        pending.erase(0, line_end + 2);
        size_t skip = size + 2;  // data and its CR LF (or the empty trailer)
        while (skip > 0) {
          if (pending.empty() && !fill()) return;
          size_t take = std::min(skip, pending.size());
          pending.erase(0, take);
          skip -= take;
        }
        if (size == 0) break;
      }
    } else {
      size_t at = head.find("content-length: ");
      size_t left = at == std::string::npos ? 0 : std::stoull(head.substr(at + 16));
      while (left > 0) {
        if (pending.empty() && !fill()) return;
        size_t take = std::min(left, pending.size());
        pending.erase(0, take);
        left -= take;
      }
    }
    asio::write(socket,
                asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nupload ok")),
                error);
    if (error) return;
  }
}

[[noreturn]] void RunSink(tcp::acceptor& acceptor) {
  for (;;) {
    tcp::socket socket = acceptor.accept();
    std::thread(ServeConnection, std::move(socket)).detach();
  }
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
  const double bytes = static_cast<double>(mib) * 1024 * 1024;

  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::string url =
      "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/upload?id=1";
  pid_t sink = fork();
  if (sink == 0) RunSink(acceptor);
  acceptor.close();

  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vbx-upload-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "big.wav").string();
  {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    for (long i = 0; i < mib; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const std::string small = (dir / "small.wav").string();
  std::ofstream(small, std::ios::binary) << "RIFF";

  // Warm up: the shared client, libcurl and OpenSSL are set up by now.
  vbx::postFormDataWithSingleFile(1, url, small, "filedata1", 0);
  const long idle_kib = StatusKiB("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // peak := current

  double ours_best = 0;
  double curl_best = 0;
  long peak_kib = 0;
  const std::string curl_command =
      "curl -s -o /dev/null -F 'filedata1=@" + path + "' '" + url + "'";
  for (int round = 0; round < 2; ++round) {
    auto start = std::chrono::steady_clock::now();
    int32_t result = vbx::postFormDataWithSingleFile(2, url, path, "filedata1", 0);
    double ours = bytes / Seconds(std::chrono::steady_clock::now() - start);
    peak_kib = std::max(peak_kib, StatusKiB("VmHWM:"));
    if (result != 2) std::cerr << "our upload failed: " << result << "\n";

    start = std::chrono::steady_clock::now();
    int status = std::system(curl_command.c_str());
    double with_curl = bytes / Seconds(std::chrono::steady_clock::now() - start);
    if (status != 0) std::cerr << "curl failed: " << status << "\n";
    ours_best = std::max(ours_best, ours);
    curl_best = std::max(curl_best, with_curl);
  }

  kill(sink, SIGKILL);
  waitpid(sink, nullptr, 0);
  fs::remove_all(dir);

  const double to_mib = 1.0 / (1024 * 1024);
  std::printf("upload of %ld MiB to a loopback sink (best of 2)\n", mib);
  std::printf("  postFormDataWithSingleFile: %8.1f MiB/s\n", ours_best * to_mib);
  std::printf("  curl -F (command line):     %8.1f MiB/s\n", curl_best * to_mib);
  std::printf("  ratio ours/curl:            %8.2f (goal >= 0.90)\n", ours_best / curl_best);
  std::printf("  peak RSS above idle:        %8.1f MiB (idle %.1f MiB; goal < 16 MiB)\n",
              (peak_kib - idle_kib) / 1024.0, idle_kib / 1024.0);
  return 0;
}
