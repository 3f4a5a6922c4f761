#pragma once
// The settings record: filled once by ReadIniFile before any listener starts,
// read-only afterwards (so it needs no lock).

#include <cstdint>
#include <string>

namespace vbx {

struct ConfigINI {
  int32_t m_Type = 0;      // 0 AJAX only, 1 both, 2 WebSocket only
  int32_t m_AjaxType = 0;  // 0 http, 1 https
  int32_t m_AjaxPort = 3001;
  std::string m_AjaxCrtName;
  std::string m_AjaxPemName;
  int32_t m_WSType = 0;  // 0 ws, 1 wss
  int32_t m_WSPort = 0;
  std::string m_WSCrtName;
  std::string m_WSPemName;
  int32_t m_UploadType = 0;  // shown in the settings line only
  int32_t m_verify = 0;      // 0 system roots, 1 private CA + client certificate
  std::string m_UploadCAName;
  std::string m_UploadCrtName;
  std::string m_UploadPemName;

  // The record as the settings log line shows it: "{" + the fourteen fields
  // in declaration order, one blank between each (an empty text as nothing)
  // + "}".
  std::string ToText() const;
};

extern ConfigINI configIni;

// Listening addresses. By default both listeners accept loopback connections
// only (127.0.0.1 and ::1), so no other machine can drive the box or pull
// recordings off the PC; [Framework] LISTEN_ADDRESS=any in config.ini makes
// them listen on every local address. Kept out of ConfigINI so that the
// settings log line keeps its fourteen fields.
extern bool listenOnAllAddresses;

}  // namespace vbx
