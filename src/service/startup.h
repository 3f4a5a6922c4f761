#pragma once
// The steps of the start-up sequence, in their order.

#include <string>

namespace vbx {

// Package initialisers: the alert box library, the device binding's
// initialiser ("执行DLL初始化。。。"), then "Starting Up\n".
void RunPackageInitialisers();

void setLog();        // monthly log file beside the executable
void SetAutoRun();    // autostart at logon
void ReadIniFile();   // config.ini -> configIni, settings log line

// Listener tasks: probe the port, check the TLS files, serve; see listeners.cpp.
void startHTTP();
void startWebSocket();

}  // namespace vbx
