// Placeholder until the service shell lands; replaced by its real files.
#include "service/settings.h"
#include "service/startup.h"
#include "service/trace.h"
#include "web/server.h"

namespace vbx {
void RunPackageInitialisers() { TraceRaw("Starting Up\n"); }
void setLog() {}
void SetAutoRun() {}
void ReadIniFile() {}
void startHTTP() {
  ListenerOptions options;
  options.port = configIni.m_AjaxPort;
  LogFatal("ListenAndServe:" + ServeForever(options));
}
void startWebSocket() {}
}  // namespace vbx
