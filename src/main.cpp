/*
 * Runs the startup steps in order, then serves on detached threads; m_Type 1 starts both servers.
 */
#include <thread>

#include "service/settings.h"
#include "service/startup.h"

int main() {
  vbx::RunPackageInitialisers();
  vbx::setLog();
  vbx::SetAutoRun();
  vbx::ReadIniFile();
  if (vbx::configIni.m_Type <= 1) std::thread(vbx::startHTTP).detach();
  if (vbx::configIni.m_Type >= 1) std::thread(vbx::startWebSocket).detach();
  // Returning would end the detached servers.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
