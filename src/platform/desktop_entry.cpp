#include "platform/desktop_entry.h"

namespace vbx::platform {

std::optional<std::string> AutostartDesktopEntry(const std::string& executable) {
  // Two layers: the argument is quoted for the Exec command line ('"', '`',
  // '$', '\\' get a backslash), then the whole value is escaped as a string
  // value ('\\' doubled, control characters as \t \n \r). '%' would start a
  // field code, so it is doubled.
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';

  std::string exec;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        exec += "\\\\";
        break;
      case '\t':
        exec += "\\t";
        break;
      case '\n':
        exec += "\\n";
        break;
      case '\r':
        exec += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        exec += c;
    }
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=vbx460 Server\n"
         "Comment=Lets web pages on this PC drive the VBX460 telephone voice box\n"
         "Exec=" +
         exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace vbx::platform
