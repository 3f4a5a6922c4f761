/*
 * Starts the AJAX and WebSocket listeners through one shared routine. Each public entry fills a
 * ListenerSetup from configIni and hands it to RunListener, which probes the port, checks the
 * certificate files when TLS is on, then serves until a failure ends the process. The setup holds
 * references into configIni, so it must not outlive that record.
 */
#include <string>

#include "service/alert_box.h"
#include "service/paths.h"
#include "service/port_in_use.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/trace.h"
#include "web/server.h"

namespace vbx {
namespace {

constexpr const char* kErrorTitle = "错误信息";

struct ListenerSetup {
  Endpoint endpoint;
  int32_t port;
  bool tls;
  const std::string& cert_file;
  const std::string& key_file;
  const char* plain_start_line;
  const char* tls_start_line;
};

// One procedure for both listeners: probe the port, check the TLS files,
// serve. Returns after an alert (the endpoint stays unavailable, the process
// runs on); a serving failure ends the process.
void RunListener(const ListenerSetup& setup) {
  // The alert text is built before the probe. A probe result of -1 (no listing or no match) counts
  // as a free port.
  const std::string taken = PrintStyle("端口", setup.port, "已经被占用！");
  if (portInUse(setup.port) > 0) {
    winMsgBox(kErrorTitle, taken, 0);
    return;
  }
  ListenerOptions options;
  options.endpoint = setup.endpoint;
  options.port = setup.port;
  options.tls = setup.tls;
  options.cert_file = setup.cert_file;
  options.key_file = setup.key_file;
  options.all_addresses = listenOnAllAddresses;

  // A plain listener skips the certificate check, and LogFatal never returns, so the code below
  // runs only when tls is set.
  if (!setup.tls) {
    LogPrint(PrintStyle(setup.plain_start_line, setup.port, "......\r\n"));
    LogFatal("ListenAndServe:" + ServeForever(options));
  }
  for (const std::string* file : {&setup.cert_file, &setup.key_file}) {
    if (!PathExists(*file)) {
      winMsgBox(kErrorTitle, "证书文件:" + *file + "打开失败！", 0);
      return;
    }
  }
  LogPrint(PrintStyle(setup.tls_start_line, setup.port, "......\r\n"));
  const std::string error = ServeForever(options);
  LogPrint("ListenAndServe关闭");
  LogFatal("ListenAndServe:" + error);
}

}  // namespace

void startHTTP() {
  RunListener({Endpoint::kAjax, configIni.m_AjaxPort, configIni.m_AjaxType != 0,
               configIni.m_AjaxCrtName, configIni.m_AjaxPemName, "开始http服务在端口",
               "开始https服务在端口"});
}

void startWebSocket() {
  RunListener({Endpoint::kWebSocket, configIni.m_WSPort, configIni.m_WSType != 0,
               configIni.m_WSCrtName, configIni.m_WSPemName, "开始WebSocket服务在端口",
               "开始WebSocket Secure服务在端口"});
}

}  // namespace vbx
