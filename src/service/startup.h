#pragma once
// The steps of the start-up sequence, in their order.

#include <string>

namespace vbx {

// Package initialisers: the alert box library, the device binding's
// initialiser ("执行DLL初始化。。。"), then "Starting Up\n".
void RunPackageInitialisers();

// Opens getPrefixPath() + "log_YYYYMM.txt" (local time) once for appending and
// points the logger at it, then at standard output. When the file can't be
// opened the logger stays on standard error and the service runs on.
void setLog();

// Registers the executable to start at logon (platform/autostart.h); silent.
void SetAutoRun();

// Loads getPrefixPath() + "config.ini" into configIni and
// listenOnAllAddresses (built-in values when the file is absent or
// unreadable), then logs "ini文件：" + configIni.ToText() + "\r\n".
// Runs before any listener starts.
void ReadIniFile();

// Listener tasks: probe the port (alert box and return when taken), check the
// TLS files (alert box and return when missing), log the start line and serve.
// A serving failure logs "ListenAndServe:" + the error and ends the process
// with exit status 1.
void startHTTP();
void startWebSocket();

}  // namespace vbx
