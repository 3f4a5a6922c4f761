// Checks that only the Windows program can fail: its PE headers and manifest,
// calls through stdcall and cdecl device libraries, events from the library's
// own thread, the Run value, a GBK path in config.ini, the log file beside the
// exe and an HTTPS upload with a client certificate. The program runs under
// Wine (scripts/test-windows sets the environment below):
//   VBX_SERVER_LAUNCHER=wine, VBX_SERVER_BINARY (the .exe),
//   VBX_SIMULATOR_BINARY (stdcall zhtvbxhw.dll), VBX_SIMULATOR_CDECL_BINARY,
//   VBX_OBJDUMP (i686-w64-mingw32-objdump).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../blackbox/harness.h"
#include "../unit/upload/loopback_server.h"
#include "../unit/upload/upload_test_support.h"

namespace vbx::blackbox {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The name under which Wine's programs see a file of ours (Z:\tmp\...).
std::string WindowsPath(const fs::path& path) {
  const std::string output = Capture("winepath -w " + Quote(path.string()) + " 2>/dev/null");
  return output.substr(0, output.find_first_of("\r\n"));
}

// config.ini for an AJAX endpoint on `ajax_port` (and a WebSocket endpoint
// when `ws_port` > 0), followed by `extra`.
std::string Config(int ajax_port, int ws_port = 0, const std::string& extra = "") {
  ConfigLayout setup;
  setup.ajax_port = ajax_port;
  setup.ws_port = ws_port;
  setup.extra = extra;
  return MakeConfig(setup);
}

Service::Options WithConfig(std::string config_ini) {
  Service::Options options;
  options.config_ini = std::move(config_ini);
  return options;
}

std::string Ajax(int port, const std::string& act, const std::string& para, bool tls = false) {
  const HttpResponse response =
      HttpGet(port, "/?callback=cb&act=" + act + "&para=" + UrlEncode(para), tls);
  return response.status == 200
             ? response.body
             : "status " + std::to_string(response.status) + ": " + response.error;
}

TEST(WindowsProgramTest, IsGuiSubsystemAsInvokerAndNeedsOnlySystemDlls) {
  const std::string exe = Env("VBX_SERVER_BINARY");
  const std::string headers = Capture(Env("VBX_OBJDUMP") + " -p " + Quote(exe));
  EXPECT_NE(headers.find("Magic\t\t\t010b\t(PE32)"), std::string::npos) << headers.substr(0, 600);
  EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos);

  // Every imported DLL is part of Windows: no MinGW runtime, OpenSSL or curl DLL.
  const std::set<std::string> system_dlls = {
      "kernel32.dll", "msvcrt.dll",   "ws2_32.dll",  "mswsock.dll",  "crypt32.dll",
      "bcrypt.dll",   "advapi32.dll", "user32.dll",  "shell32.dll",  "ole32.dll",
      "secur32.dll",  "iphlpapi.dll", "wldap32.dll", "normaliz.dll", "gdi32.dll"};
  const std::regex dll_name("DLL Name: (\\S+)");
  int imports = 0;
  for (std::sregex_iterator it(headers.begin(), headers.end(), dll_name), end; it != end; ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(system_dlls.count(name)) << name;
    ++imports;
  }
  EXPECT_GT(imports, 0);

  // The manifest resource asks for the invoker's rights, never elevation.
  const std::string image = ReadFile(exe);
  EXPECT_NE(image.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
  EXPECT_EQ(image.find("requireAdministrator"), std::string::npos);
}

// The same binding drives a library whose entry points pop their arguments
// (stdcall) and one whose entry points leave them (cdecl). A thunk that got
// either wrong moves the stack pointer a little at each call, and the
// program crashes or answers wrongly within a few calls of each word count.
TEST(WindowsProgramTest, DeviceCallsKeepTheStackThroughStdcallAndCdeclLibraries) {
  for (const char* variable : {"VBX_SIMULATOR_BINARY", "VBX_SIMULATOR_CDECL_BINARY"}) {
    SCOPED_TRACE(variable);
    const int port = FreePort();
    Service::Options options;
    options.copy_simulator = false;
    options.config_ini = Config(port);
    options.files = {{"zhtvbxhw.dll", ReadFile(Env(variable))}};
    Service service(options);
    ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout() << service.Stderr();

    EXPECT_EQ(Ajax(port, "ZHT_OpenDevice", R"({"a":1,"b":0,"c":""})"), "cb({\"result\":1})\n");
    for (int i = 0; i < 12; ++i) {
      const std::string type = std::to_string(10 + i);
      const std::string value = std::to_string(-70000 - i);
      // three words, then two, then six with pointers in and out
      EXPECT_EQ(Ajax(port, "ZHT_SetParam", R"({"a":2,"b":)" + type + R"(,"c":)" + value + "}"),
                "cb({\"result\":1})\n");
      EXPECT_EQ(Ajax(port, "ZHT_GetParam", R"({"a":2,"b":)" + type + "}"),
                "cb({\"result\":" + value + "})\n");
      EXPECT_NE(Ajax(port, "ZHT_Tool", R"({"a":2,"b":0,"c":"in)" + type + R"(","d":"ex"})")
                    .find("in" + type + "|ex"),
                std::string::npos);
    }
    EXPECT_EQ(Ajax(port, "ZHT_DevInfo", R"({"a":-1,"b":1})"), "cb({\"result\":-3})\n")
        << "channel -1 must arrive as 0xFFFFFFFF and be refused";
    EXPECT_TRUE(service.Running());
  }
}

TEST(WindowsProgramTest, EventsFromTheLibraryThreadArePushedOverWebSocket) {
  const int ajax_port = FreePort();
  const int ws_port = FreePort();
  Service service(WithConfig(Config(ajax_port, ws_port)));
  ASSERT_TRUE(service.StartAndWaitForPorts({ajax_port, ws_port})) << service.Stdout();
  WsClient ws;
  ASSERT_TRUE(ws.Connect(ws_port)) << ws.Error();
  ASSERT_TRUE(ws.Send(R"({"act":"ZHT_OpenDevice","para":{"a":1,"b":0,"c":""},"tokenid":5})"));
  // The reply and the three "channel ready" events that the simulator posts
  // from its event thread once the callback is registered, in any order.
  std::set<std::string> ready;
  for (int i = 0; i < 8 && ready.size() < 3; ++i) {
    const std::optional<WsMessage> message = ws.Read();
    ASSERT_TRUE(message) << ws.Error();
    std::smatch match;
    if (std::regex_search(message->data, match, std::regex(R"("ch":(\d+),"e_type":8,)"))) {
      ready.insert(match[1]);
    }
  }
  EXPECT_EQ(ready, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(service.Running());
}

TEST(WindowsProgramTest, StartWritesRunValueAndMonthlyLogBesideTheExe) {
  const int port = FreePort();
  Service service(WithConfig(Config(port)));
  ASSERT_TRUE(service.StartAndWaitForPorts({port}));

  const fs::path exe = service.Dir() / fs::path(Env("VBX_SERVER_BINARY")).filename();
  const std::string windows_path = WindowsPath(exe);
  ASSERT_FALSE(windows_path.empty());
  const std::string run_value = Capture(
      "wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v "
      "'vbx460 Server' 2>/dev/null");
  std::smatch data;
  ASSERT_TRUE(
      std::regex_search(run_value, data, std::regex("vbx460 Server\\s+REG_SZ\\s+([^\\r\\n]*)")))
      << run_value;
  EXPECT_EQ(data[1].str(), windows_path);

  const std::time_t now = std::time(nullptr);
  char name[32];
  std::strftime(name, sizeof name, "log_%Y%m.txt", std::localtime(&now));
  EXPECT_NE(ReadFile(service.Dir() / name).find(" ini文件：{0 0 " + std::to_string(port)),
            std::string::npos)
      << "no settings line in " << name;
}

// config.ini is GBK: the certificate folder 证书 is written as its GBK bytes,
// and the HTTPS endpoint only comes up when that path reached the file system
// as the right Unicode name.
TEST(WindowsProgramTest, ConfigPathInGbkIsRead) {
  const int port = FreePort();
  const std::string folder_gbk = "\xd6\xa4\xca\xe9";  // 证书
  Service service(WithConfig("[AJAX]\r\nAJAX_TYPE=https\r\nAJAX_PORT=" + std::to_string(port) +
                             "\r\nAJAX_CRT_CERT_PATH=.\\" + folder_gbk +
                             "\\server.crt\r\nAJAX_PEM_CERT_PATH=.\\" + folder_gbk +
                             "\\server.key\r\n"));
  fs::create_directory(service.Dir() / "证书");
  ASSERT_TRUE(WriteSelfSignedPair(service.Dir() / "证书" / "server.crt",
                                  service.Dir() / "证书" / "server.key"));
  ASSERT_TRUE(service.StartAndWaitForPorts({port})) << service.Stdout();
  EXPECT_EQ(Ajax(port, "ZHT_DevInfo", R"({"a":0,"b":1})", /*tls=*/true), "cb({\"result\":-4})\n");
}

TEST(WindowsProgramTest, HttpsUploadPresentsTheClientCertificate) {
  test::TlsSetup tls{test::Pki().server_cert, test::Pki().server_key, test::Pki().ca_cert};
  test::LoopbackServer upload_server(
      [](const test::RecordedRequest&) {
        test::Answer answer;
        answer.body = "upload ok";
        return answer;
      },
      &tls);
  const int port = FreePort();
  Service::Options options = WithConfig(Config(port, 0,
                                               "[Upload]\r\nUpload_VERIFY=Certificate\r\n"
                                               "Upload_SERVER_CA_CERT_PATH=.\\ca.crt\r\n"
                                               "Upload_CLIENT_CRT_CERT_PATH=.\\client.crt\r\n"
                                               "Upload_CLIENT_PEM_CERT_PATH=.\\client.key\r\n"));
  options.files = {{"ca.crt", ReadFile(test::Pki().ca_cert)},
                   {"client.crt", ReadFile(test::Pki().client_cert)},
                   {"client.key", ReadFile(test::Pki().client_key_pkcs8)},
                   {"take.wav", "RIFF....WAVEdata"}};
  Service service(options);
  ASSERT_TRUE(service.StartAndWaitForPorts({port}));
  const std::string wav_path = WindowsPath(service.Dir() / "take.wav");
  const std::string reply =
      Ajax(port, "UploadFile",
           R"({"a":")" + upload_server.Url("/up?id=9") + R"(","b":")" +
               std::regex_replace(wav_path, std::regex(R"(\\)"), R"(\\)") + R"("})");
  EXPECT_EQ(reply, "cb({\"result\":201})\n") << service.Stdout();
  ASSERT_EQ(upload_server.Requests().size(), 1u);
  EXPECT_NE(upload_server.Requests()[0].body.find("RIFF....WAVEdata"), std::string::npos);
}

}  // namespace
}  // namespace vbx::blackbox
