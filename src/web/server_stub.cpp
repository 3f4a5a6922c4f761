// Placeholder until the web endpoints land; replaced by their real files.
#include <thread>

#include "web/current_connection.h"
#include "web/server.h"

namespace vbx {
std::string ServeForever(const ListenerOptions&) { return "not built yet"; }
void PushToCurrentConnection(std::string) {}
}  // namespace vbx
