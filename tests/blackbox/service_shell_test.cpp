// The service shell of the real binary: start-up, settings from config.ini,
// the log file, the port probe and its alerts, TLS start failures, and the
// autostart entry.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness.h"

namespace vbx::blackbox {
namespace {

namespace fs = std::filesystem;

// Polls `condition` on the steady clock every 20 ms. The condition is tested before the deadline,
// so a condition that is already true succeeds even with a zero timeout, and the last test can
// fall slightly past the deadline.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = kReplyTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Overlapping matches are counted, because the search resumes one byte after each hit:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Sets an environment variable for the children started while it lives.
class ScopedEnv {
 public:
  // Saves the previous value before overwriting it, so the destructor can put it back. A variable
  // that was unset is saved as nullopt and is unset again. setenv changes the whole process
  // environment, so children inherit the value only if they are started during this object's
  // lifetime.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // A borrowed pointer: the caller's string must outlive this object. Every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Starts the service with its autostart entry going to Dir()/xdg, so no test
// touches the autostart folder of whoever runs them.
void StartIsolated(Service& service) {
  // The override lasts only through Start(), so the child inherits it at launch and the test
  // process gets its own value back right after.
  ScopedEnv xdg("XDG_CONFIG_HOME", (service.Dir() / "xdg").string());
  service.Start();
}

// Works like ConfigOnly, but also places `files` beside the binary; copy_simulator keeps its
// default of true.
Service::Options WithConfig(std::string config_ini,
                            std::vector<std::pair<std::string, std::string>> files = {}) {
  Service::Options options;
  options.config_ini = std::move(config_ini);
  options.files = std::move(files);
  return options;
}

// Rereads the whole log file on each poll, because it grows while the service runs. Gives up after
// kReplyTimeout.
bool WaitForLog(const Service& service, const std::string& text) {
  return Eventually([&] { return Contains(service.LogFile(), text); });
}

// The log with each line's date prefix ("2024/03/07 14:05:09 ") shown as "<date> ".
std::string MaskDates(const std::string& log) {
  // Each '9' accepts any digit and every other character must match exactly. "2024/03/07 14:05:09
  // abc" becomes "<date> abc", but a line shorter than 20 bytes, or with a letter in a digit slot,
  // is kept unchanged.
  constexpr std::string_view kShape = "9999/99/99 99:99:99 ";
  std::string masked;
  for (size_t pos = 0; pos < log.size();) {
    // end is one past the line's '\n', or log.size() for a last line without one: for "ab",
    // min(npos, 1) + 1 = 2. Only '\n' splits lines, so "\r\n" endings stay inside each line.
    const size_t end = std::min(log.find('\n', pos), log.size() - 1) + 1;
    std::string line = log.substr(pos, end - pos);
    bool dated = line.size() >= kShape.size();
    for (size_t i = 0; dated && i < kShape.size(); ++i) {
      dated = kShape[i] == '9' ? line[i] >= '0' && line[i] <= '9' : line[i] == kShape[i];
    }
    masked += dated ? "<date> " + line.substr(kShape.size()) : line;
    pos = end;
  }
  return masked;
}

// tm_year counts from 1900 and tm_mon from 0, so March 2024 in local time gives "log_202403.txt".
std::string LogName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[32];
  std::snprintf(name, sizeof name, "log_%04d%02d.txt", local.tm_year + 1900, local.tm_mon + 1);
  return name;
}

// Every occurrence of each placeholder is replaced. For p = 3001, @P8@ becomes "05671", @P16@
// becomes "0xBB9" and @P@ becomes "3001".
std::string Fill(std::string text, int p, int q) {
  char octal[16], hex[16];
  std::snprintf(octal, sizeof octal, "0%o", p);
  std::snprintf(hex, sizeof hex, "0x%X", p);
  const std::pair<std::string, std::string> holes[] = {
      {"@P8@", octal}, {"@P16@", hex}, {"@P@", std::to_string(p)}, {"@Q@", std::to_string(q)}};
  for (const auto& [hole, value] : holes) {
    for (size_t at; (at = text.find(hole)) != std::string::npos;)
      text.replace(at, hole.size(), value);
  }
  return text;
}

// With no config.ini the port is fixed at 3001. The lock keeps every other test that needs 3001
// from running at the same time.
TEST(ServiceShell, WithoutConfigRunsAjaxAloneOnPort3001) {
  FixedPortLock lock(3001);
  Service service(Service::Options{});
  const std::time_t started = std::time(nullptr);
  StartIsolated(service);
  ASSERT_TRUE(service.WaitForPort(3001)) << service.Stdout() << service.Stderr();
  ASSERT_TRUE(WaitForLog(service, "开始http服务在端口3001......\r\n")) << service.LogFile();

  const std::string log = service.LogFile();
  // Either month's name is accepted, because the start time was taken before Start() and the test
  // may straddle a month boundary.
  EXPECT_TRUE(fs::exists(service.Dir() / LogName(started)) ||
              fs::exists(service.Dir() / LogName(std::time(nullptr))));
  // Dates are masked because their values vary. The settings line must come first, followed by the
  // start line.
  EXPECT_TRUE(MaskDates(log).starts_with(
      "<date> ini文件：{0 0 3001   0 0   0 0   }\r\n<date> 开始http服务在端口3001......\r\n"))
      << log;

  const std::string out = service.Stdout();
  EXPECT_TRUE(Contains(out, "Starting Up\n")) << out;
  // "Starting Up" must reach standard output before the copy of the settings line.
  EXPECT_LT(out.find("Starting Up\n"), out.find("ini文件：")) << out;
  EXPECT_TRUE(Contains(out, "ini文件：{0 0 3001   0 0   0 0   }\r\n")) << out;  // log copy
  EXPECT_EQ(HttpGet(3001, "/?callback=cb&act=check_ver").status, 200);
}

// Every string is run through Fill with the same p and q, so the expected texts can name the
// chosen ports.
struct ConfigCase {
  const char* name;
  const char* config;    // @P@ @Q@ free ports, @P8@ / @P16@ P in octal / hex
  bool uses_3001;        // the settings fall back to the default port
  const char* settings;  // the record as the settings line shows it
  std::vector<const char*> start_lines;
  std::vector<const char*> absent;  // must not appear in the log
};

// Makes gtest show the case's name in failure messages instead of dumping its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigVariation : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigVariation, SelectsEndpointsAndPorts) {
  const ConfigCase& c = GetParam();
  // Only cases that fall back to the default port take the lock; the others use free ports.
  std::optional<FixedPortLock> lock;
  if (c.uses_3001) lock.emplace(3001);
  const int p = c.uses_3001 ? 3001 : FreePort();
  // q matters only to the case that runs both endpoints.
  const int q = FreePort();
  Service service(WithConfig(Fill(c.config, p, q)));
  StartIsolated(service);
  for (const char* line : c.start_lines) {
    ASSERT_TRUE(WaitForLog(service, Fill(line, p, q))) << service.LogFile() << service.Stderr();
  }
  const std::string log = service.LogFile();
  EXPECT_TRUE(Contains(log, "ini文件：" + Fill(c.settings, p, q) + "\r\n")) << log;
  for (const char* text : c.absent) EXPECT_FALSE(Contains(log, Fill(text, p, q))) << log;
  // In the fallback cases p is 3001, so this probes the default port.
  EXPECT_TRUE(service.WaitForPort(p)) << service.Stderr();
}

// In the settings record the first value follows Framework_TYPE (0, 1 or 2 here), the third is the
// AJAX port and the fifth the WebSocket port. A readable file without a WebSocket port shows 1234
// in the fifth slot, while a file containing a line that is not a key shows 0 there.
const ConfigCase kConfigCases[] = {
    {"OctalPort",
     "[AJAX]\nAJAX_PORT = @P8@\n",
     false,
     "{0 0 @P@   0 1234   0 0   }",
     {"开始http服务在端口@P@......\r\n"},
     {"WebSocket服务"}},
    {"HexPort",
     "[AJAX]\nAJAX_PORT = @P16@ ; hex\n",
     false,
     "{0 0 @P@   0 1234   0 0   }",
     {"开始http服务在端口@P@......\r\n"},
     {}},
    {"UnreadablePortIsDefault",
     "[AJAX]\nAJAX_PORT = abc\n",
     true,
     "{0 0 3001   0 1234   0 0   }",
     {"开始http服务在端口3001......\r\n"},
     {}},
    {"LowerCaseSectionIsNotAjax",
     "[ajax]\nAJAX_TYPE = https\nAJAX_PORT = 9\n",
     true,
     "{0 0 3001   0 1234   0 0   }",
     {"开始http服务在端口3001......\r\n"},
     {"https"}},
    {"UnreadableFileGivesBuiltIns",
     "[AJAX]\nAJAX_PORT = 9\nnot a key line\n",
     true,
     "{0 0 3001   0 0   0 0   }",
     {"开始http服务在端口3001......\r\n"},
     {}},
    {"WebSocketOnly",
     "[Framework]\nFramework_TYPE = websocket\n[WebSocket]\nWebSocket_PORT=@P@\n",
     false,
     "{2 0 3001   0 @P@   0 0   }",
     {"开始WebSocket服务在端口@P@......\r\n"},
     {"开始http"}},
    {"AnyOtherTypeRunsBoth",
     "[Framework]\nFramework_TYPE = all\n[AJAX]\nAJAX_PORT=@P@\n[WebSocket]\nWebSocket_PORT=@Q@\n",
     false,
     "{1 0 @P@   0 @Q@   0 0   }",
     {"开始http服务在端口@P@......\r\n", "开始WebSocket服务在端口@Q@......\r\n"},
     {}},
};

// The generator appends each case's name to the test name, e.g.
// ServiceShell/ConfigVariation.SelectsEndpointsAndPorts/OctalPort.
INSTANTIATE_TEST_SUITE_P(ServiceShell, ConfigVariation, testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A configured certificate or key that isn't there: one alert naming the
// resolved path (GBK folder names converted, backslashes read as separators),
// the endpoint stays off, the process runs on.
TEST(ServiceShell, MissingCertificateFilesShowAlert) {
  // In the second case the configured certificate exists, so the alert names LocalServer.pem, the
  // key path the config leaves unset.
  const struct {
    const char* config;
    std::vector<std::pair<std::string, std::string>> files;
    const char* missing;  // below the service's directory
  } cases[] = {
      {"[AJAX]\nAJAX_TYPE=https\nAJAX_PORT=@P@\n"
       "AJAX_CRT_CERT_PATH=.\\\xD6\xA4\xCA\xE9\\a.crt ; GBK folder name\n",
       {},
       "证书/a.crt"},
      {"[AJAX]\nAJAX_TYPE=https\nAJAX_PORT=@P@\nAJAX_CRT_CERT_PATH=./here.crt\n",
       {{"here.crt", "not checked yet"}},
       "证书/LocalServer.pem"},
      {"[Framework]\nFramework_TYPE=WebSocket\n[WebSocket]\nWebSocket_TYPE=wss\nWebSocket_PORT=@P@"
       "\n",
       {},
       "证书/LocalServer.crt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    const int p = FreePort();
    // q is 0 because these configs use only @P@.
    Service service(WithConfig(Fill(c.config, p, 0), c.files));
    StartIsolated(service);
    // Built from the canonical directory, because the alert names a resolved path.
    const std::string alert =
        "错误信息: 证书文件:" + (fs::canonical(service.Dir()) / c.missing).string() +
        "打开失败！\n";
    ASSERT_TRUE(service.WaitForStderr(alert)) << service.Stderr();
    ASSERT_TRUE(service.WaitForOutput("Retern: 1\n")) << service.Stdout();
    // Exactly one alert is allowed, even though certificate and key may both be absent.
    EXPECT_EQ(Count(service.Stderr(), "错误信息"), 1u) << service.Stderr();
    // The log check drops the alert's trailing newline.
    EXPECT_TRUE(Contains(service.LogFile(), alert.substr(0, alert.size() - 1)));
    EXPECT_FALSE(Contains(service.LogFile(), "开始")) << service.LogFile();
    EXPECT_TRUE(service.Running());
    // Status 0 means no answer, i.e. nothing listens on p.
    EXPECT_EQ(HttpGet(p, "/").status, 0);
  }
}

// A key that doesn't belong to the certificate: the start line, then the
// two closing lines and exit status 1.
TEST(ServiceShell, MismatchedTlsKeyEndsProcess) {
  const struct {
    const char* config;
    const char* start_line;
  } cases[] = {
      {"[AJAX]\nAJAX_TYPE=https\nAJAX_PORT=@P@\nAJAX_CRT_CERT_PATH=./a.crt\n"
       "AJAX_PEM_CERT_PATH=./b.key\n",
       "开始https服务在端口@P@......\r\n"},
      {"[Framework]\nFramework_TYPE=WebSocket\n[WebSocket]\nWebSocket_TYPE=wss\n"
       "WebSocket_PORT=@P@\nWebSocket_CRT_CERT_PATH=./a.crt\nWebSocket_PEM_CERT_PATH=./b.key\n",
       "开始WebSocket Secure服务在端口@P@......\r\n"},
  };
  for (const auto& c : cases) {
    const int p = FreePort();
    Service service(WithConfig(Fill(c.config, p, 0)));
    // The two pairs are generated separately, so a.crt with b.key is a mismatch.
    ASSERT_TRUE(WriteSelfSignedPair(service.Dir() / "a.crt", service.Dir() / "a.key"));
    ASSERT_TRUE(WriteSelfSignedPair(service.Dir() / "b.crt", service.Dir() / "b.key"));
    StartIsolated(service);
    // WaitForExit yields the exit status, or nullopt when the service is still running after
    // kStartTimeout.
    EXPECT_EQ(service.WaitForExit(), 1) << service.Stderr();
    const std::string log = service.LogFile();
    const std::string masked = MaskDates(log);
    // The start line, the closing line and the ListenAndServe prefix must follow each other
    // directly, each with its date masked.
    const std::string closing =
        "<date> " + Fill(c.start_line, p, 0) + "<date> ListenAndServe关闭\n<date> ListenAndServe:";
    ASSERT_TRUE(Contains(masked, closing)) << log;
    // The remainder must be a non-empty reason on a single line. Its first '\n' must be its last
    // byte.
    const std::string error = masked.substr(masked.find(closing) + closing.size());
    EXPECT_GT(error.size(), 1u) << log;  // the TLS library's reason
    EXPECT_EQ(error.find('\n'), error.size() - 1) << log;
  }
}

// A second copy finds both ports taken (bound to loopback or to every
// address): one alert per endpoint, "Retern: 1" after each, then it idles.
TEST(ServiceShell, SecondCopyAlertsPerEndpointAndIdles) {
  // The whole two-copy scenario runs once for each LISTEN_ADDRESS value.
  for (const char* listen : {"loopback", "any"}) {
    SCOPED_TRACE(listen);
    const int p = FreePort(), q = FreePort();
    const std::string config =
        Fill("[Framework]\nFramework_TYPE=both\nLISTEN_ADDRESS=" + std::string(listen) +
                 "\n[AJAX]\nAJAX_PORT=@P@\n[WebSocket]\nWebSocket_PORT=@Q@\n",
             p, q);
    // The first copy holds both ports before the second copy starts with the same config.
    Service first(WithConfig(config));
    StartIsolated(first);
    ASSERT_TRUE(first.WaitForPort(p) && first.WaitForPort(q)) << first.Stderr();

    Service second(WithConfig(config));
    StartIsolated(second);
    ASSERT_TRUE(second.WaitForStderr("错误信息: 端口" + std::to_string(p) + "已经被占用！\n"))
        << second.Stderr();
    ASSERT_TRUE(second.WaitForStderr("错误信息: 端口" + std::to_string(q) + "已经被占用！\n"))
        << second.Stderr();
    // Exactly two of these lines are expected, one per endpoint.
    ASSERT_TRUE(Eventually([&] { return Count(second.Stdout(), "Retern: 1\n") == 2; }))
        << second.Stdout();
    EXPECT_EQ(Count(second.Stderr(), "错误信息"), 2u) << second.Stderr();
    EXPECT_FALSE(Contains(second.LogFile(), "开始")) << second.LogFile();
    EXPECT_TRUE(second.Running());
    EXPECT_TRUE(first.Running());
    // The first copy still answers on p.
    EXPECT_EQ(HttpGet(p, "/?callback=cb&act=check_ver").status, 200);
  }
}

// Without write access to its directory the service has no log file, writes
// its log lines to standard error, and serves as usual.
TEST(ServiceShell, ReadOnlyDirectoryRunsWithoutLogFile) {
  const int p = FreePort();
  Service service(WithConfig(Fill("[AJAX]\nAJAX_PORT=@P@\n", p, 0)));
  // The harness reopens these for the child; they must exist before the
  // directory turns read-only.
  std::ofstream(service.Dir() / "stdout.txt").flush();
  std::ofstream(service.Dir() / "stderr.txt").flush();
  // Mode 0555 removes write permission, so the service cannot create its log file there.
  ASSERT_EQ(::chmod(service.Dir().c_str(), 0555), 0);
  std::optional<ScopedEnv> launcher;
  if (::geteuid() == 0) {
    // root writes anywhere: run the service as nobody instead.
    const char* current = std::getenv("VBX_SERVER_LAUNCHER");
    // A launcher prefix that is already set (such as wine) is not replaced; the test is skipped
    // instead.
    if (current != nullptr && *current != '\0') GTEST_SKIP() << "runs under " << current;
    launcher.emplace("VBX_SERVER_LAUNCHER", "setpriv --reuid=65534 --regid=65534 --clear-groups");
  }
  StartIsolated(service);
  // Dropped right after the launch, so later children do not inherit the prefix.
  launcher.reset();
  // Permissions are restored before the assertion, so the directory stays removable even when the
  // assertion ends the test early.
  const bool up = service.WaitForPort(p);
  ::chmod(service.Dir().c_str(), 0755);
  ASSERT_TRUE(up) << service.Stderr();
  EXPECT_EQ(HttpGet(p, "/?callback=cb&act=check_ver").status, 200);
  EXPECT_TRUE(service.WaitForStderr("开始http服务在端口" + std::to_string(p) + "......\r\n"));
  // The line written to standard error keeps the space that follows the date prefix.
  EXPECT_TRUE(Contains(service.Stderr(), " ini文件：{0 0 " + std::to_string(p)));
  // No monthly log file may have been created.
  for (const auto& entry : fs::directory_iterator(service.Dir())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("log_")) << entry.path();
  }
}

// Every start writes the autostart entry again, naming the executable.
TEST(ServiceShell, WritesXdgAutostartEntry) {
  const int p = FreePort();
  Service service(WithConfig(Fill("[AJAX]\nAJAX_PORT=@P@\n", p, 0)));
  // The entry lands under Dir()/xdg because StartIsolated points XDG_CONFIG_HOME there.
  const fs::path entry = service.Dir() / "xdg" / "autostart" / "vbx460-server.desktop";
  fs::create_directories(entry.parent_path());
  // A stale entry with another Exec line shows whether the file is rewritten rather than kept.
  std::ofstream(entry) << "[Desktop Entry]\nExec=/somewhere/else\n";
  StartIsolated(service);
  ASSERT_TRUE(WaitForLog(service, "ini文件："));  // written before the settings are read
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The expected Exec value is the quoted canonical path of the copied binary, named after
  // VBX_SERVER_PATH's file name.
  const fs::path binary = fs::canonical(service.Dir()) / fs::path(VBX_SERVER_PATH).filename();
  EXPECT_TRUE(Contains(text, "\nExec=\"" + binary.string() + "\"\n")) << text;
  EXPECT_FALSE(Contains(text, "/somewhere/else")) << text;
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
}

}  // namespace
}  // namespace vbx::blackbox
