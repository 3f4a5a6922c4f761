#include "service/alert_box.h"

#include <cstdlib>

#include "platform/alert.h"
#include "platform/console.h"
#include "service/trace.h"

namespace vbx {

int MessageBox(const std::string& caption, const std::string& text, uintptr_t style) {
  const platform::AlertOutcome outcome =
      platform::ShowMessageBox(caption, text, static_cast<uint32_t>(style));
  if (outcome.failed) {
    // A service that can't tell its user why an endpoint is missing stops
    // instead of running on silently.
    platform::WriteStderr("Call MessageBox failed: " + outcome.error + "\n");
    std::_Exit(2);
  }
  return outcome.result;
}

int winMsgBox(const std::string& title, const std::string& content, uintptr_t msgType) {
  const int result = MessageBox(title, content, msgType);
  TraceRaw("Retern: " + std::to_string(result) + "\n");
  return result;
}

}  // namespace vbx
