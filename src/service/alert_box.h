#pragma once
// The alert box: the one way the service shows a message to the user.

#include <cstdint>
#include <string>

namespace vbx {

// Shows a modal box with no owner window and returns the button pressed
// (1 = OK). When the box can't be shown, ends the process at once with
// "Call MessageBox failed: " + the system's text on standard error.
// On Linux the box is a line on standard error and in the log, and counts as
// OK (see platform/alert.h).
int MessageBox(const std::string& caption, const std::string& text, uintptr_t style);

// MessageBox(title, content, msgType), then the trace line "Retern: %d\n"
// with the result. Blocks the calling task until the box is closed.
int winMsgBox(const std::string& title, const std::string& content, uintptr_t msgType);

}  // namespace vbx
