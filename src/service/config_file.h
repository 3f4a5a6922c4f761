#pragma once
// config.ini -> the settings record. ReadIniFile (startup.h) loads the file
// beside the executable and calls LoadSettings; tests call it directly.

#include "service/ini_reader.h"
#include "service/settings.h"

namespace vbx {

// Default certificate paths, relative to the executable's directory
// ("证书" is the certificates folder).
inline constexpr const char* kDefaultServerCrt = ".\\证书\\LocalServer.crt";
inline constexpr const char* kDefaultServerPem = ".\\证书\\LocalServer.pem";
inline constexpr const char* kDefaultUploadCA = ".\\证书\\ROOT_VBX460.crt";
inline constexpr const char* kDefaultClientCrt = ".\\证书\\Client.crt";
inline constexpr const char* kDefaultClientPem = ".\\证书\\Client.pem";

// With a readable file: reads every key into `record` (type fields, ports,
// and the path fields that the type fields before them enable; other path
// fields keep their value) and sets `all_addresses` from
// [Framework] LISTEN_ADDRESS ("any", any case; otherwise loopback only).
// Without one (`file` null): m_Type 0, m_AjaxType 0, m_AjaxPort 3001,
// m_WSPort 0, m_UploadType 0, loopback only; other fields keep their value.
void LoadSettings(const IniFile* file, ConfigINI& record, bool& all_addresses);

}  // namespace vbx
