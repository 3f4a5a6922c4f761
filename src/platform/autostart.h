#pragma once

namespace vbx::platform {

// Registers the running executable to start when the current user logs on:
// the HKCU Run value "vbx460 Server" on Windows, an XDG autostart entry
// elsewhere. Every failure is silent.
void RegisterAutostart();

}  // namespace vbx::platform
