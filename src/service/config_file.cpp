/*
 * Loads config.ini from the prefix path into the global configIni record and the
 * listenOnAllAddresses flag, then logs the record. The file is read whole in binary and parsed by
 * IniFile::Parse; when it can't be opened or read, LoadSettings gets a null pointer and sets only
 * its defaults. Text values are compared without regard to ASCII case, and every key falls back to
 * a default when its value is empty or not an integer. Certificate paths are read only when their
 * section selects the secure mode.
 */
#include "service/config_file.h"

#include <cstdio>
#include <memory>

#include "platform/file_access.h"
#include "service/paths.h"
#include "service/startup.h"
#include "service/trace.h"

namespace vbx {
namespace {

// Only the ASCII letters A to Z are folded; every other byte, including GBK or UTF-8 bytes, must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class Reader {
 public:
  explicit Reader(const IniFile& file) : file_(file) {}

  // An empty value gives the fallback, so a key set to nothing reads the same as its default.
  std::string Text(const char* section, const char* key, const char* fallback) const {
    std::string value = file_.Value(section, key);
    return value.empty() ? fallback : value;
  }
  // Any text that ParseIniInteger rejects falls back, e.g. "abc" for AJAX_PORT gives 3001.
  int32_t Integer(const char* section, const char* key, int32_t fallback) const {
    return ParseIniInteger(file_.Value(section, key)).value_or(fallback);
  }
  std::string Path(const char* section, const char* key, const char* fallback) const {
    return RegularPath(file_.Value(section, key), fallback);
  }

 private:
  const IniFile& file_;
};

std::optional<IniFile> LoadConfigFile(const std::string& path) {
  // The deleter closes the file on every return path; when OpenFile gives null, nothing is closed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenFile(path, "rb", nullptr),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  // The loop stops on end of file and on error alike; only ferror tells them apart, so a failed
  // read loads nothing rather than a partial file.
  if (std::ferror(file.get())) return std::nullopt;  // a directory, an I/O error
  return IniFile::Parse(bytes);
}

}  // namespace

void LoadSettings(const IniFile* file, ConfigINI& record, bool& all_addresses) {
  all_addresses = false;
  // Without a file only these five fields are set; m_WSType, m_verify and every certificate path
  // keep whatever the record held.
  if (file == nullptr) {
    record.m_Type = 0;
    record.m_AjaxType = 0;
    record.m_AjaxPort = 3001;
    record.m_WSPort = 0;
    record.m_UploadType = 0;
    return;
  }
  const Reader ini(*file);

  const std::string type = ini.Text("Framework", "Framework_TYPE", "AJAX");
  // Any other framework name gives 1: "ajax" gives 0, "WEBSOCKET" gives 2, "tcp" gives 1.
  record.m_Type = 1;
  if (EqualsIgnoringCase(type, "AJAX")) {
    record.m_Type = 0;
  } else if (EqualsIgnoringCase(type, "WebSocket")) {
    record.m_Type = 2;
  }
  // Only "any" sets the flag; every other value, unknown ones included, leaves it false.
  all_addresses = EqualsIgnoringCase(ini.Text("Framework", "LISTEN_ADDRESS", "loopback"), "any");

  record.m_AjaxType = EqualsIgnoringCase(ini.Text("AJAX", "AJAX_TYPE", "http"), "https") ? 1 : 0;
  record.m_AjaxPort = ini.Integer("AJAX", "AJAX_PORT", 3001);
  // Over plain HTTP the AJAX certificate paths are not read and keep their previous values.
  if (record.m_AjaxType == 1) {
    record.m_AjaxCrtName = ini.Path("AJAX", "AJAX_CRT_CERT_PATH", kDefaultServerCrt);
    record.m_AjaxPemName = ini.Path("AJAX", "AJAX_PEM_CERT_PATH", kDefaultServerPem);
  }

  record.m_WSType =
      EqualsIgnoringCase(ini.Text("WebSocket", "WebSocket_TYPE", "ws"), "wss") ? 1 : 0;
  record.m_WSPort = ini.Integer("WebSocket", "WebSocket_PORT", 1234);
  if (record.m_WSType == 1) {
    record.m_WSCrtName = ini.Path("WebSocket", "WebSocket_CRT_CERT_PATH", kDefaultServerCrt);
    record.m_WSPemName = ini.Path("WebSocket", "WebSocket_PEM_CERT_PATH", kDefaultServerPem);
  }

  record.m_UploadType =
      EqualsIgnoringCase(ini.Text("Upload", "Upload_TYPE", "http"), "https") ? 1 : 0;
  record.m_verify =
      EqualsIgnoringCase(ini.Text("Upload", "Upload_VERIFY", "skip"), "Certificate") ? 1 : 0;
  // Only "Certificate" turns on verification, which alone reads the CA and client certificate
  // paths; Upload_TYPE is chosen independently of it.
  if (record.m_verify == 1) {
    record.m_UploadCAName = ini.Path("Upload", "Upload_SERVER_CA_CERT_PATH", kDefaultUploadCA);
    record.m_UploadCrtName = ini.Path("Upload", "Upload_CLIENT_CRT_CERT_PATH", kDefaultClientCrt);
    record.m_UploadPemName = ini.Path("Upload", "Upload_CLIENT_PEM_CERT_PATH", kDefaultClientPem);
  }
}

void ReadIniFile() {
  const std::optional<IniFile> file = LoadConfigFile(getPrefixPath() + "config.ini");
  // The pointer into the optional stays valid for the call, and the results land in the globals
  // that the log line then prints.
  LoadSettings(file ? &*file : nullptr, configIni, listenOnAllAddresses);
  LogPrint(PrintStyle("ini文件：", configIni, "\r\n"));
}

}  // namespace vbx
