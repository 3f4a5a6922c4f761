#pragma once
// The system alert box.

#include <cstdint>
#include <string>
#include <string_view>

namespace vbx::platform {

// First package initialiser: looks up the alert box entry point
// ("user32.dll" / "MessageBoxW" on Windows). Failures are ignored.
void InitAlertLibrary();

struct AlertOutcome {
  int result = 0;      // the button pressed (1 = OK)
  bool failed = false; // the box could not be shown
  std::string error;   // the system's text for the failure
};

// Shows a modal box with no owner window. On Windows: MessageBoxW with the
// last-error cleared before and checked after. On POSIX there is no desktop
// to show it on: caption and text go to standard error as one line and to
// the log, and the box counts as OK (result 1).
AlertOutcome ShowMessageBox(std::string_view caption, std::string_view text, uint32_t style);

}  // namespace vbx::platform
