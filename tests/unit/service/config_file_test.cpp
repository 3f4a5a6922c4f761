/*
 * Tests LoadSettings, which fills a ConfigINI record from a parsed INI file, or from none, and
 * sets a flag telling whether to listen on all addresses. ToText writes the record's fields in a
 * fixed order for comparison. Section and key names are matched with case. Values are matched
 * without case, with quotes and "; " comments removed. Certificate paths are read only when their
 * section's secure mode is on.
 */
#include "service/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "service/paths.h"
#include "service/trace.h"

namespace vbx {
namespace {

// A failed parse fails the test and passes nullptr, which selects the no-file defaults; the flag
// starts true so that a reset to false shows.
ConfigINI Load(const std::string& text, bool* all_addresses = nullptr) {
  const std::optional<IniFile> file = IniFile::Parse(text);
  EXPECT_TRUE(file.has_value()) << text;
  ConfigINI record;
  bool all = true;
  LoadSettings(file ? &*file : nullptr, record, all);
  if (all_addresses != nullptr) *all_addresses = all;
  return record;
}

// Fields are set to values other than the defaults so that each reset is visible; m_verify shows
// which fields are left untouched.
TEST(LoadSettingsTest, WithoutFileSetsBuiltInEndpoints) {
  ConfigINI record;
  record.m_Type = 1;
  record.m_AjaxType = 1;
  record.m_AjaxPort = 9;
  record.m_WSPort = 9;
  record.m_UploadType = 1;
  record.m_verify = 1;  // not among the fields that an unreadable file resets
  bool all = true;
  LoadSettings(nullptr, record, all);
  EXPECT_EQ(record.m_Type, 0);
  EXPECT_EQ(record.m_AjaxType, 0);
  EXPECT_EQ(record.m_AjaxPort, 3001);
  EXPECT_EQ(record.m_WSPort, 0);
  EXPECT_EQ(record.m_UploadType, 0);
  EXPECT_EQ(record.m_verify, 1);
  EXPECT_FALSE(all);
}

TEST(LoadSettingsTest, EmptyFileGivesTableDefaults) {
  const ConfigINI record = Load("");
  // An empty file differs from ConfigINI() only in the WebSocket port, which becomes 1234.
  EXPECT_EQ(record.ToText(), "{0 0 3001   0 1234   0 0   }");
}

TEST(LoadSettingsTest, BuiltInRecordText) {
  EXPECT_EQ(ConfigINI().ToText(), "{0 0 3001   0 0   0 0   }");
  EXPECT_EQ(PrintStyle("ini文件：", ConfigINI(), "\r\n"), "ini文件：{0 0 3001   0 0   0 0   }\r\n");
}

// Ports are read with a base prefix: 03001 is octal, 3*512+1 = 1537; 0x0BB9 is 3001; 0b10 is 2.
// Text that cannot be read, or an empty value, keeps 3001, and unknown type words give 0.
TEST(LoadSettingsTest, TypeValues) {
  const struct {
    const char* file;
    int32_t ConfigINI::*field;
    int32_t expected;
  } cases[] = {
      {"[Framework]\nFramework_TYPE=AJAX\n", &ConfigINI::m_Type, 0},
      {"[Framework]\nFramework_TYPE=ajax\n", &ConfigINI::m_Type, 0},
      {"[Framework]\nFramework_TYPE=\n", &ConfigINI::m_Type, 0},
      {"[Framework]\nFramework_TYPE=websocket\n", &ConfigINI::m_Type, 2},
      {"[Framework]\nFramework_TYPE=all\n", &ConfigINI::m_Type, 1},
      {"[Framework]\nFramework_TYPE=\"WebSocket\" ; push\n", &ConfigINI::m_Type, 2},
      {"[framework]\nFramework_TYPE=WebSocket\n", &ConfigINI::m_Type, 0},
      {"[AJAX]\nAJAX_TYPE=HTTPS\n", &ConfigINI::m_AjaxType, 1},
      {"[AJAX]\nAJAX_TYPE=http\n", &ConfigINI::m_AjaxType, 0},
      {"[AJAX]\nAJAX_TYPE=tls\n", &ConfigINI::m_AjaxType, 0},
      {"[ajax]\nAJAX_TYPE=https\n", &ConfigINI::m_AjaxType, 0},
      {"[WebSocket]\nWebSocket_TYPE=WSS\n", &ConfigINI::m_WSType, 1},
      {"[WebSocket]\nWebSocket_TYPE=wss1\n", &ConfigINI::m_WSType, 0},
      {"[Upload]\nUpload_TYPE=https\n", &ConfigINI::m_UploadType, 1},
      {"[Upload]\nUpload_VERIFY=certificate\n", &ConfigINI::m_verify, 1},
      {"[Upload]\nUpload_VERIFY=skip\n", &ConfigINI::m_verify, 0},
      {"[AJAX]\nAJAX_PORT=03001\n", &ConfigINI::m_AjaxPort, 1537},
      {"[AJAX]\nAJAX_PORT=0x0BB9\n", &ConfigINI::m_AjaxPort, 3001},
      {"[AJAX]\nAJAX_PORT=abc\n", &ConfigINI::m_AjaxPort, 3001},
      {"[AJAX]\nAJAX_PORT=\n", &ConfigINI::m_AjaxPort, 3001},
      {"[AJAX]\nAJAX_PORT=8080 ; test port\n", &ConfigINI::m_AjaxPort, 8080},
      {"[ajax]\nAJAX_PORT=8080\n", &ConfigINI::m_AjaxPort, 3001},
      {"[WebSocket]\nWebSocket_PORT=0b10\n", &ConfigINI::m_WSPort, 2},
      {"[AJAX]\nAJAX_PORT=1\n", &ConfigINI::m_WSPort, 1234},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.file).*c.field, c.expected) << c.file;
  }
}

TEST(LoadSettingsTest, HttpsAjaxAloneUsesCertificateFolder) {
  const ConfigINI record = Load("[AJAX]\nAJAX_TYPE=HTTPS\n");
  const std::string folder = getPrefixPath() + "证书/";
  EXPECT_EQ(record.m_Type, 0);
  EXPECT_EQ(record.m_AjaxType, 1);
  EXPECT_EQ(record.m_AjaxPort, 3001);
  EXPECT_EQ(record.m_AjaxCrtName, folder + "LocalServer.crt");
  EXPECT_EQ(record.m_AjaxPemName, folder + "LocalServer.pem");
  // WebSocket and Upload stay off, so their paths stay empty.
  EXPECT_EQ(record.m_WSCrtName, "");  // not enabled, so never read
  EXPECT_EQ(record.m_UploadCAName, "");
}

TEST(LoadSettingsTest, PathsReadOnlyWhenEnabled) {
  const std::string paths =
      "[AJAX]\nAJAX_CRT_CERT_PATH=/a.crt\nAJAX_PEM_CERT_PATH=/a.pem\n"
      "[WebSocket]\nWebSocket_CRT_CERT_PATH=/w.crt\nWebSocket_PEM_CERT_PATH=/w.pem\n"
      "[Upload]\nUpload_SERVER_CA_CERT_PATH=/ca.crt\nUpload_CLIENT_CRT_CERT_PATH=/c.crt\n"
      "Upload_CLIENT_PEM_CERT_PATH=/c.pem\n";
  // With every secure mode off, all the paths are ignored and the record equals the empty-file
  // defaults.
  const ConfigINI off = Load(paths);
  EXPECT_EQ(off.ToText(), "{0 0 3001   0 1234   0 0   }");

  const ConfigINI on = Load(paths +
                            "[AJAX]\nAJAX_TYPE=https\n[WebSocket]\nWebSocket_TYPE=wss\n"
                            "[Upload]\nUpload_TYPE=https\nUpload_VERIFY=Certificate\n");
  EXPECT_EQ(on.ToText(), "{0 1 3001 /a.crt /a.pem 1 1234 /w.crt /w.pem 1 1 /ca.crt /c.crt /c.pem}");

  const std::string prefix = getPrefixPath();
  // Upload_VERIFY=Certificate alone is enough for the upload paths to take their defaults under
  // the certificate folder.
  const ConfigINI defaults = Load("[Upload]\nUpload_VERIFY=Certificate\n");
  EXPECT_EQ(defaults.m_UploadCAName, prefix + "证书/ROOT_VBX460.crt");
  EXPECT_EQ(defaults.m_UploadCrtName, prefix + "证书/Client.crt");
  EXPECT_EQ(defaults.m_UploadPemName, prefix + "证书/Client.pem");
}

TEST(LoadSettingsTest, ListenAddress) {
  const struct {
    const char* file;
    bool all;
  } cases[] = {
      {"", false},
      {"[Framework]\nLISTEN_ADDRESS=loopback\n", false},
      {"[Framework]\nLISTEN_ADDRESS=any\n", true},
      {"[Framework]\nLISTEN_ADDRESS=ANY ; every address\n", true},
      {"[Framework]\nLISTEN_ADDRESS=0.0.0.0\n", false},
      {"[AJAX]\nLISTEN_ADDRESS=any\n", false},
  };
  for (const auto& c : cases) {
    // The flag starts opposite to the expected value, so the test fails unless LoadSettings writes
    // it.
    bool all = !c.all;
    Load(c.file, &all);
    EXPECT_EQ(all, c.all) << c.file;
  }
}

// The shipped example must spell every key so that it reads as the defaults.
TEST(LoadSettingsTest, ExampleFileReadsAsDefaults) {
  // VBX_SOURCE_DIR must point at the source tree so that the example file is found.
  const std::filesystem::path example =
      std::filesystem::path(VBX_SOURCE_DIR) / "config.ini.example";
  std::ifstream in(example, std::ios::binary);
  ASSERT_TRUE(in) << example;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* key :
       {"Framework_TYPE", "LISTEN_ADDRESS", "AJAX_TYPE", "AJAX_PORT", "AJAX_CRT_CERT_PATH",
        "AJAX_PEM_CERT_PATH", "WebSocket_TYPE", "WebSocket_PORT", "WebSocket_CRT_CERT_PATH",
        "WebSocket_PEM_CERT_PATH", "Upload_TYPE", "Upload_VERIFY", "Upload_SERVER_CA_CERT_PATH",
        "Upload_CLIENT_CRT_CERT_PATH", "Upload_CLIENT_PEM_CERT_PATH"}) {
    // Each key must start a line (after a newline) and be followed by " =".
    EXPECT_NE(text.find(std::string("\n") + key + " ="), std::string::npos) << key;
  }
  bool all = true;
  EXPECT_EQ(Load(text, &all).ToText(), "{0 0 3001   0 1234   0 0   }");
  EXPECT_FALSE(all);
}

}  // namespace
}  // namespace vbx
