#pragma once
// Black-box harness: runs the real service binary in a temporary directory
// and talks to it over loopback (HTTP, HTTPS, ws, wss).
//
// The service finds config.ini, its log file and the device library in the
// directory of its executable file, so each Service copies the binary (and
// the simulator library, when one is built) into a fresh directory.
//
// Environment overrides, for running the Windows build under Wine:
//   VBX_SERVER_LAUNCHER   command prefix, split at blanks (e.g. "wine")
//   VBX_SERVER_BINARY     the service binary to copy (else VBX_SERVER_PATH)
//   VBX_SIMULATOR_BINARY  the device library to copy (else VBX_SIMULATOR_PATH)
//   VBX_SIMULATOR_WITHOUT_TOOL_BINARY  its variant without ZHT_Tool (else
//                         VBX_SIMULATOR_WITHOUT_TOOL_PATH)
// Tests are picked or skipped by name with GTEST_FILTER.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbx::blackbox {

using namespace std::chrono_literals;

// Generous: the machine running the tests may be loaded.
inline constexpr std::chrono::milliseconds kStartTimeout = 30s;
inline constexpr std::chrono::milliseconds kReplyTimeout = 20s;

// A TCP port that was free on 127.0.0.1 a moment ago (bind to port 0, close).
int FreePort();

// Holds an exclusive lock (flock) named after `port` for its lifetime, so
// that tests needing a fixed port (3001 without config.ini) run one at a time
// even under ctest -j.
class FixedPortLock {
 public:
  explicit FixedPortLock(int port);
  ~FixedPortLock();
  FixedPortLock(const FixedPortLock&) = delete;
  FixedPortLock& operator=(const FixedPortLock&) = delete;

 private:
  int fd_ = -1;
};

// config.ini text for the usual set-ups. Ports <= 0 leave the endpoint out.
struct ConfigLayout {
  int ajax_port = 0;
  bool ajax_tls = false;
  int ws_port = 0;
  bool ws_tls = false;
  // Paths written as given (e.g. "./cert.pem" for the service's directory).
  std::string ajax_cert, ajax_key, ws_cert, ws_key;
  std::string extra;  // appended as is (more sections)
};
std::string MakeConfig(const ConfigLayout& setup);

// Writes a self-signed certificate for "localhost"/127.0.0.1 and its key
// (PEM) with the openssl command. Returns false when that fails.
bool WriteSelfSignedPair(const std::filesystem::path& cert, const std::filesystem::path& key);

class Service {
 public:
  struct Options {
    std::optional<std::string> config_ini;  // bytes of config.ini; none: no file
    bool copy_simulator = true;
    // Further files to place beside the binary: name -> bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Extra environment variables of the service process.
    std::vector<std::pair<std::string, std::string>> env;
  };

  explicit Service(Options options);
  ~Service();  // kills the process if it still runs, removes the directory
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

  // Starts the process (stdout and stderr to files in Dir()).
  void Start();
  // Start(), then wait until every port accepts a connection. False on time-out
  // or when the process ends first.
  bool StartAndWaitForPorts(const std::vector<int>& ports,
                            std::chrono::milliseconds timeout = kStartTimeout);

  std::string Stdout() const;
  std::string Stderr() const;
  // The monthly log file's text ("" when there is none yet).
  std::string LogFile() const;
  // Waits until standard output contains `text` (counting from `from`).
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = kReplyTimeout,
                     size_t from = 0) const;
  bool WaitForStderr(std::string_view text,
                     std::chrono::milliseconds timeout = kReplyTimeout) const;
  bool WaitForPort(int port, std::chrono::milliseconds timeout = kStartTimeout) const;

  bool Running();
  // The exit status once the process has ended by itself (-signal when killed
  // by a signal); nullopt on time-out.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kStartTimeout);
  void Stop();
  int Pid() const { return pid_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path binary_;
  std::vector<std::pair<std::string, std::string>> env_;
  int pid_ = -1;
  std::optional<int> exit_status_;
};

// Options with only a config.ini (and the simulator copied when built).
inline Service::Options ConfigOnly(std::string config_ini) {
  Service::Options options;
  options.config_ini = std::move(config_ini);
  return options;
}

struct HttpResponse {
  int status = 0;  // 0: no answer (connection failed or timed out)
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;
  std::string error;  // why status is 0

  // The first value of `name` (case-insensitive), or nullopt.
  std::optional<std::string> Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const { return Header(name).has_value(); }
};

struct OutgoingRequest {
  std::string method = "GET";
  std::string target = "/";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool tls = false;
  int tls_version = 0;  // e.g. TLS1_VERSION: offer only that version; 0 any
  std::chrono::milliseconds timeout = kReplyTimeout;
};

HttpResponse HttpRequest(int port, const OutgoingRequest& setup);
inline HttpResponse HttpGet(int port, std::string target, bool tls = false) {
  OutgoingRequest setup;
  setup.target = std::move(target);
  setup.tls = tls;
  return HttpRequest(port, setup);
}

// True when a device simulator library is built (or named by the environment).
bool HaveSimulator();
// Path of the simulator library copied beside the service ("" if none).
std::string SimulatorPath();
// The simulator's file name, which is the name the service loads
// ("libzhtvbxhw.so", "zhtvbxhw.dll").
std::string DeviceLibraryName();
// Path of the simulator variant that lacks the ZHT_Tool export ("" if none).
std::string SimulatorWithoutToolPath();

// Environment for a service whose simulator listens for control commands on
// `control_port` (see simulator/README.md).
std::vector<std::pair<std::string, std::string>> SimulatorControlEnv(int control_port);

// Sends one control line to the simulator and returns its reply ("" when it
// can't be reached).
std::string SimControl(int control_port, std::string_view command);

// Percent-encodes a query value.
std::string UrlEncode(std::string_view text);

struct WsMessage {
  std::string data;
  bool text = true;
};

// A WebSocket client (ws or wss) for one connection. Not thread-safe.
class WsClient {
 public:
  WsClient();
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Connects and upgrades; false with Error() set on failure.
  bool Connect(int port, bool tls = false, std::string target = "/",
               std::chrono::milliseconds timeout = kReplyTimeout);
  bool Send(std::string_view data, bool text = true);
  // The next message, or nullopt on time-out or failure. A read that timed
  // out stays pending, so a later Read still gets that message.
  std::optional<WsMessage> Read(std::chrono::milliseconds timeout = kReplyTimeout);
  // Sends a close frame and waits for the server's close.
  void Close();
  const std::string& Error() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vbx::blackbox
