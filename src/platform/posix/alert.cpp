#include "platform/alert.h"

#include <string>

#include "platform/console.h"
#include "service/trace.h"

namespace vbx::platform {

void InitAlertLibrary() {}

AlertOutcome ShowMessageBox(std::string_view caption, std::string_view text, uint32_t) {
  // No desktop to show a box on: the user finds the message on standard
  // error and in the log, and the box counts as confirmed.
  std::string message(caption);
  message += ": ";
  message += text;
  WriteStderr(message + "\n");
  LogPrint(message);
  AlertOutcome outcome;
  outcome.result = 1;
  return outcome;
}

}  // namespace vbx::platform
